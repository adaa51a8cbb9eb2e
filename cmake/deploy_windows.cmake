# Fills a folder with a Windows program and what it needs to run (cmake -P, from
# windows_package.cmake): the executable, the given plugins in their Qt folders
# (platforms/, styles/), and every DLL that these import, found in DLL_DIRS, one level of imports
# after another. DLLs not found there are the system's and stay out. The user manual, when given,
# goes beside the program as manual.html; the licences of libraries linked into the program, when
# given, go into licenses/ as <the licence file's folder>.txt.
# The copies are stripped of symbols and debugging information (Debian's MinGW runtime DLLs
# carry both); what Windows loads by, the import and export tables, stays.
#   -DEXECUTABLE=<exe> -DPLUGINS=<dll>|... -DDLL_DIRS=<dir>|... -DOBJDUMP=<objdump>
#   -DSTRIP=<strip> -DPACKAGE_DIR=<folder> [-DMANUAL=<html>] [-DLICENSES=<file>|...]
cmake_minimum_required(VERSION 3.22)
foreach(variable EXECUTABLE PLUGINS DLL_DIRS OBJDUMP STRIP PACKAGE_DIR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "deploy_windows.cmake: ${variable} is not set")
    endif()
endforeach()
string(REPLACE "|" ";" PLUGINS "${PLUGINS}")
string(REPLACE "|" ";" DLL_DIRS "${DLL_DIRS}")

# Every DLL in DLL_DIRS by its lower-case name: Windows matches import names case-blind.
# (file(GET_RUNTIME_DEPENDENCIES) lower-cases the names and then misses Qt6Core.dll on Linux.)
foreach(dir IN LISTS DLL_DIRS)
    file(GLOB dlls "${dir}/*.dll")
    foreach(dll IN LISTS dlls)
        get_filename_component(name "${dll}" NAME)
        string(TOLOWER "${name}" name)
        if(NOT DEFINED "dll_${name}")
            set("dll_${name}" "${dll}")
        endif()
    endforeach()
endforeach()

# The DLLs imported by the program and the plugins, and by those DLLs in turn.
set(resolved)
set(queue "${EXECUTABLE}" ${PLUGINS})
while(queue)
    list(POP_FRONT queue file)
    execute_process(COMMAND "${OBJDUMP}" -p "${file}" OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${OBJDUMP} could not read ${file}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
    foreach(import IN LISTS imports)
        string(REGEX REPLACE "^DLL Name: " "" name "${import}")
        string(TOLOWER "${name}" name)
        if(DEFINED "dll_${name}" AND NOT "${dll_${name}}" IN_LIST resolved)
            list(APPEND resolved "${dll_${name}}")
            list(APPEND queue "${dll_${name}}")
        endif()
    endforeach()
endwhile()

# A fresh folder each time, so that nothing stays behind from an earlier build.
file(REMOVE_RECURSE "${PACKAGE_DIR}")
file(MAKE_DIRECTORY "${PACKAGE_DIR}")
function(deploy file folder)
    get_filename_component(name "${file}" NAME)
    file(MAKE_DIRECTORY "${folder}")
    execute_process(COMMAND "${STRIP}" --strip-all -o "${folder}/${name}" "${file}"
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${STRIP} could not copy ${file}")
    endif()
endfunction()
deploy("${EXECUTABLE}" "${PACKAGE_DIR}")
foreach(dll IN LISTS resolved)
    deploy("${dll}" "${PACKAGE_DIR}")
endforeach()
foreach(plugin IN LISTS PLUGINS)
    get_filename_component(plugin_dir "${plugin}" DIRECTORY)
    get_filename_component(plugin_type "${plugin_dir}" NAME)
    deploy("${plugin}" "${PACKAGE_DIR}/${plugin_type}")
endforeach()

if(MANUAL)
    file(COPY_FILE "${MANUAL}" "${PACKAGE_DIR}/manual.html")
endif()
string(REPLACE "|" ";" LICENSES "${LICENSES}")
foreach(license IN LISTS LICENSES)
    get_filename_component(library_dir "${license}" DIRECTORY)
    get_filename_component(library "${library_dir}" NAME)
    file(MAKE_DIRECTORY "${PACKAGE_DIR}/licenses")
    file(COPY_FILE "${license}" "${PACKAGE_DIR}/licenses/${library}.txt")
endforeach()

list(LENGTH resolved count)
message(STATUS "${PACKAGE_DIR}: the program, ${count} DLLs, plugins: ${PLUGINS}")
