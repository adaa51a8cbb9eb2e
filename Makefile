# LatasRGB: `make run` sets up, builds and starts the program; `make demo` does the same with
# two virtual boards on channels 1 and 2 (BOARDS=N for 1 to 4; DEMO_OPTIONS="--osc-port 9000"
# adds LatasRGB's options);
# `make test` sets up, builds and runs every test offscreen; `make package` builds the Debian
# package into the build folder. `make run` and `make demo` install and build only what the
# programs need; the other targets install everything.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PORT ?= /dev/ttyACM0
BOARDS ?= 2

.PHONY: setup setup-run build run demo test package test-sanitize bench clean firmware flash \
	windows

setup:
	@sh scripts/setup.sh test

setup-run:
	@sh scripts/setup.sh run

# Configured at every build, so that a tool installed since the last one (the AVR compiler, simavr,
# Qt Multimedia) is found; an unchanged configuration rebuilds nothing.
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: setup
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS)

run: setup-run
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target latasrgb
	./$(BUILD)/app/latasrgb

# Virtual boards, then LatasRGB with a channel on each: LatasRGB without hardware (Linux).
demo: setup-run
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target latasrgb latasrgb-placa
	BOARDS=$(BOARDS) bash scripts/demo.sh $(BUILD) $(DEMO_OPTIONS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The package always holds the user manual: pandoc is required for it.
package: build
	cmake -S . -B $(BUILD) -DLATAS_MANUAL=ON
	cmake --build $(BUILD) --target package

# Every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer (the Windows tests,
# built by their own cross-compiler, and the package's checks of the release build are left out).
test-sanitize: setup
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=Debug -DLATAS_SANITIZE=ON
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	cd $(BUILD)-sanitize && QT_QPA_PLATFORM=offscreen \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
		UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS) -E "win32_serial|windows_|package_"

bench: build
	./$(BUILD)/bench/bench_send_cost 20000
	./$(BUILD)/bench/bench_stalled_line
	./$(BUILD)/bench/bench_sequence_period 24
	./$(BUILD)/bench/bench_four_cans 1000 24
	xvfb-run -a -s "-screen 0 1280x1024x24" ./$(BUILD)/bench/bench_startup \
		./$(BUILD)/bench/bench_startup_latasrgb ./$(BUILD)/bench/bench_startup_bare 15
	xvfb-run -a -s "-screen 0 1280x1024x24" ./$(BUILD)/bench/bench_virtual_board \
		./$(BUILD)/virtual_board/latasrgb-placa 1000
	./$(BUILD)/bench/bench_remote_latency 1000
	./$(BUILD)/bench/bench_dmx_latency 1000
	./$(BUILD)/bench/bench_dmx_fade

firmware: setup
	$(CONFIGURE)
	cmake --build $(BUILD) --target firmware_hex

flash: firmware
	avrdude -p atmega328p -c arduino -P $(PORT) -b 115200 -U flash:w:$(BUILD)/firmware/latas_firmware.hex:i

# The program for Windows, cross-built with MinGW-w64: $(BUILD)-windows/LatasRGB-<version>-windows-x64.zip
# and, with wixl, its installer LatasRGB-<version>-windows-x64.msi (docs/windows.md).
# QT_MINGW_PREFIX=<folder> picks another Qt for MinGW.
windows: setup
	JOBS=$(JOBS) sh scripts/build_windows.sh $(BUILD)-windows

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize $(BUILD)-windows
