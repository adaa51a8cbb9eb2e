# Builds the Windows Installer package (.msi) of a deployed folder with wixl (cmake -P, from
# windows_package.cmake; the installer test runs it again with a lower version). Every file of
# the folder is installed: wixl-heat lists them into a fragment beside a copy of the .wxs, in the
# folder WORK_DIR, from which wixl runs (it takes only paths relative to the .wxs).
#   -DWIXL=<wixl> -DWIXL_HEAT=<wixl-heat> -DWXS=<LatasRGB.wxs> -DDEPLOY_DIR=<folder>
#   -DICON=<.ico> -DVERSION=<major.minor[.patch]> -DMANUFACTURER=<text> -DDESCRIPTION=<text>
#   -DWORK_DIR=<folder> -DMSI=<output .msi>
cmake_minimum_required(VERSION 3.22)
foreach(variable WIXL WIXL_HEAT WXS DEPLOY_DIR ICON VERSION MANUFACTURER DESCRIPTION WORK_DIR MSI)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "windows_installer.cmake: ${variable} is not set")
    endif()
endforeach()
# Windows Installer compares the first three fields of a version only.
if(NOT VERSION MATCHES "^[0-9]+\\.[0-9]+(\\.[0-9]+)?$")
    message(FATAL_ERROR "windows_installer.cmake: VERSION ${VERSION} is not major.minor[.patch]")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY_FILE "${WXS}" "${WORK_DIR}/LatasRGB.wxs")
file(COPY_FILE "${ICON}" "${WORK_DIR}/LatasRGB.ico")

# The deployed files, in a stable order, as paths relative to WORK_DIR.
file(RELATIVE_PATH deploy_dir "${WORK_DIR}" "${DEPLOY_DIR}")
file(GLOB_RECURSE files RELATIVE "${DEPLOY_DIR}" "${DEPLOY_DIR}/*")
if(NOT files)
    message(FATAL_ERROR "windows_installer.cmake: ${DEPLOY_DIR} holds no files")
endif()
list(SORT files)
list(TRANSFORM files PREPEND "${deploy_dir}/")
list(JOIN files "\n" file_list)
file(WRITE "${WORK_DIR}/files.txt" "${file_list}\n")
execute_process(
    COMMAND "${WIXL_HEAT}" --directory-ref INSTALLDIR --component-group DeployedFiles
            --var var.DeployDir --prefix "${deploy_dir}/" --win64
    INPUT_FILE "${WORK_DIR}/files.txt" OUTPUT_FILE "${WORK_DIR}/files.wxs"
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${WIXL_HEAT} could not list ${DEPLOY_DIR}")
endif()
# wixl-heat puts the files at the top of the folder into a directory named "." inside INSTALLDIR;
# they go into INSTALLDIR itself, which then counts as the folder of their components and is
# removed with its sub-folders on uninstall (Wine's msi leaves the "." one's parent behind).
file(READ "${WORK_DIR}/files.wxs" fragment)
string(REGEX REPLACE "<Directory Id=\"[^\"]*\" Name=\"\\.\">(([^<]|<[^/]|</[^D])*)</Directory>"
       "\\1" fragment "${fragment}")
file(WRITE "${WORK_DIR}/files.wxs" "${fragment}")

# One product code per version, the same each time that version is built: installing the same
# version again is then recognised as the product that is already there.
string(UUID product_code NAMESPACE 573A121B-2C79-4EDD-B790-E35736C319AB NAME "LatasRGB ${VERSION}"
       TYPE SHA1 UPPER)

# wixl ignores the package's Platform: the architecture is given here.
execute_process(
    COMMAND "${WIXL}" --arch x64 --output "${MSI}"
            -D "Version=${VERSION}" -D "ProductCode=${product_code}"
            -D "Manufacturer=${MANUFACTURER}" -D "Description=${DESCRIPTION}"
            -D Icon=LatasRGB.ico -D Win64=yes -D "DeployDir=${deploy_dir}"
            LatasRGB.wxs files.wxs
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${WIXL} could not build ${MSI}")
endif()
list(LENGTH files count)
message(STATUS "${MSI}: LatasRGB ${VERSION}, ${count} files")
