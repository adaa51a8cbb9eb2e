# The folder a Windows user unpacks, LatasRGB-<version>-windows-x64/, and its .zip: the program,
# the Qt DLLs and plugins it loads, the MinGW runtime DLLs, the user manual (manual.html) and the
# licences of the libraries linked statically into the program (licenses/), nothing more.
#   cmake --build <build> --target windows_package
# Included by the top-level CMakeLists.txt when building for Windows.

set(LATAS_PACKAGE_NAME "LatasRGB-${PROJECT_VERSION}-windows-x64")
set(LATAS_PACKAGE_DIR "${CMAKE_BINARY_DIR}/${LATAS_PACKAGE_NAME}")
set(LATAS_PACKAGE_ZIP "${CMAKE_BINARY_DIR}/${LATAS_PACKAGE_NAME}.zip")

# The plugins Qt loads at run time, which no import table names: the platform and the style. The
# pictures are drawn by Qt Svg directly, so no image format or icon engine plugin is needed.
set(latas_plugins Qt6::QWindowsIntegrationPlugin Qt6::QWindowsVistaStylePlugin)

# Where the DLLs the program imports are found: Qt's bin folder and the compiler's runtime.
get_target_property(latas_qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT latas_qt_core_dll)
    get_target_property(latas_qt_core_dll Qt6::Core IMPORTED_LOCATION)
endif()
get_filename_component(latas_qt_bin "${latas_qt_core_dll}" DIRECTORY)
set(latas_dll_dirs "${latas_qt_bin}")
if(MINGW)
    foreach(runtime libstdc++-6.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                        OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(IS_ABSOLUTE "${runtime_path}")
            get_filename_component(runtime_dir "${runtime_path}" DIRECTORY)
            get_filename_component(runtime_dir "${runtime_dir}" REALPATH)
            list(APPEND latas_dll_dirs "${runtime_dir}")
        endif()
    endforeach()
endif()

set(latas_plugin_args)
foreach(plugin IN LISTS latas_plugins)
    list(APPEND latas_plugin_args "$<TARGET_FILE:${plugin}>")
endforeach()
string(REPLACE ";" "|" latas_plugin_args "${latas_plugin_args}")
string(REPLACE ";" "|" latas_dll_dirs "${latas_dll_dirs}")
get_property(latas_licenses GLOBAL PROPERTY LATAS_STATIC_LICENSES)
string(REPLACE ";" "|" latas_license_args "${latas_licenses}")

add_custom_command(
    OUTPUT "${LATAS_PACKAGE_ZIP}"
    COMMAND ${CMAKE_COMMAND}
            "-DEXECUTABLE=$<TARGET_FILE:latasrgb>"
            "-DPLUGINS=${latas_plugin_args}"
            "-DDLL_DIRS=${latas_dll_dirs}"
            "-DOBJDUMP=${CMAKE_OBJDUMP}" "-DSTRIP=${CMAKE_STRIP}"
            "-DPACKAGE_DIR=${LATAS_PACKAGE_DIR}" "-DMANUAL=${LATAS_MANUAL_HTML}"
            "-DLICENSES=${latas_license_args}"
            -P "${CMAKE_CURRENT_LIST_DIR}/deploy_windows.cmake"
    COMMAND ${CMAKE_COMMAND} -E rm -f "${LATAS_PACKAGE_ZIP}"
    COMMAND ${CMAKE_COMMAND} -E tar cf "${LATAS_PACKAGE_ZIP}" --format=zip "${LATAS_PACKAGE_NAME}"
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
    DEPENDS latasrgb ${latas_plugins} ${LATAS_MANUAL_HTML} ${latas_licenses}
            "${CMAKE_CURRENT_LIST_DIR}/deploy_windows.cmake"
    COMMENT "Deploying ${LATAS_PACKAGE_NAME}/ and packing it as ${LATAS_PACKAGE_NAME}.zip"
    VERBATIM)
add_custom_target(windows_package ALL DEPENDS "${LATAS_PACKAGE_ZIP}")

# The installer, LatasRGB-<version>-windows-x64.msi, built with wixl from the deployed folder:
# every file in it is installed, so new deployed files need no change to the .wxs.
find_program(WIXL wixl)
find_program(WIXL_HEAT wixl-heat)
if(WIXL AND WIXL_HEAT)
    set(LATAS_PACKAGE_MSI "${CMAKE_BINARY_DIR}/${LATAS_PACKAGE_NAME}.msi")
    set(latas_wxs "${PROJECT_SOURCE_DIR}/packaging/windows/LatasRGB.wxs")
    get_target_property(latas_icon windows_icon ICON_FILE)
    add_custom_command(
        OUTPUT "${LATAS_PACKAGE_MSI}"
        COMMAND ${CMAKE_COMMAND}
                "-DWIXL=${WIXL}" "-DWIXL_HEAT=${WIXL_HEAT}" "-DWXS=${latas_wxs}"
                "-DDEPLOY_DIR=${LATAS_PACKAGE_DIR}" "-DICON=${latas_icon}"
                "-DVERSION=${PROJECT_VERSION}" "-DMANUFACTURER=${LATAS_PUBLISHER}"
                "-DDESCRIPTION=${LATAS_DESCRIPTION}" "-DWORK_DIR=${CMAKE_BINARY_DIR}/msi"
                "-DMSI=${LATAS_PACKAGE_MSI}"
                -P "${CMAKE_CURRENT_LIST_DIR}/windows_installer.cmake"
        DEPENDS "${LATAS_PACKAGE_ZIP}" "${latas_wxs}" "${latas_icon}" windows_icon
                "${CMAKE_CURRENT_LIST_DIR}/windows_installer.cmake"
        COMMENT "Building the installer ${LATAS_PACKAGE_NAME}.msi"
        VERBATIM)
    add_custom_target(windows_installer ALL DEPENDS "${LATAS_PACKAGE_MSI}")
else()
    message(STATUS "wixl or wixl-heat not found: no installer (scripts/setup.sh installs wixl)")
endif()
