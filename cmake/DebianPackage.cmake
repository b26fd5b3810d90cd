# The Debian package (cpack -G DEB in the build folder): the executable and the empty profile
# database in /opt/yingce-helper/bin with the pointers beside it (program-folder names the data
# folder /var/lib/yingce-helper, setup-folder names /etc/opt/yingce-helper), setup.ini there as a
# conffile, the unit yingce-helper.service, a desktop entry and icons. The maintainer scripts
# make the system user and group yingce-helper and the places' owners and modes.
include(ProgramVersion)

set(_linux ${PROJECT_SOURCE_DIR}/packaging/linux)
set(_pictures ${PROJECT_SOURCE_DIR}/src/ui/resources/pictures)
install(FILES ${_linux}/yingce-helper.desktop DESTINATION /usr/share/applications)
foreach(size 16 32 64)
  install(FILES ${_pictures}/emblem_${size}.png DESTINATION /usr/share/icons/hicolor/${size}x${size}/apps
          RENAME yingce-helper.png)
endforeach()
install(FILES ${_linux}/program-folder ${_linux}/setup-folder DESTINATION bin
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${_linux}/yingce-helper.service DESTINATION /lib/systemd/system)
# Its group (yingce-helper) is set by postinst: the group does not exist when dpkg unpacks it.
install(FILES ${_linux}/setup.ini DESTINATION /etc/opt/yingce-helper PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME yingce-helper)
set(CPACK_PACKAGE_VERSION ${YINGCE_DEB_VERSION})
set(CPACK_DEBIAN_PACKAGE_EPOCH ${YINGCE_DEB_EPOCH})
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/yingce-helper)
set(CPACK_PACKAGE_CONTACT "Yingce Helper maintainers <maintainers@yingce-helper.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Backs up the picture files of the business applications to FTP, Baidu Netdisk and DingTalk")
# The file named as Debian names it: without the epoch, whose colon many tools take for a host.
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE _arch OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _arch)
  set(_arch amd64)
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${_arch})
set(CPACK_DEBIAN_FILE_NAME ${CPACK_PACKAGE_NAME}_${YINGCE_DEB_VERSION}_${_arch}.deb)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries it links (Qt 6, libcurl, unixODBC's libodbc, libsodium) come from
# dpkg-shlibdeps; the Qt plugins, the ODBC drivers' registry and FreeTDS are loaded at run time.
# passwd makes the service's account; init-system-helpers enables the unit.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-odbc, libqt6sql6-sqlite, qt6-qpa-plugins, unixodbc, tdsodbc, passwd, init-system-helpers")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_linux}/conffiles ${_linux}/postinst ${_linux}/prerm ${_linux}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
