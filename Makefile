# LatasRGB: `make run` sets up, builds and starts the program; `make test` sets up, builds and
# runs every test offscreen.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PORT ?= /dev/ttyACM0

.PHONY: setup build run test bench clean firmware flash

setup:
	@sh scripts/setup.sh

$(BUILD)/CMakeCache.txt: | setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/app/latasrgb

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	./$(BUILD)/bench/bench_sequence_period 24

firmware: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target firmware_hex

flash: firmware
	avrdude -p atmega328p -c arduino -P $(PORT) -b 115200 -U flash:w:$(BUILD)/firmware/latas_firmware.hex:i

clean:
	rm -rf $(BUILD)
