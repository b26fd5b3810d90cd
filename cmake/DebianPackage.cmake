# The Debian package (cpack -G DEB in the build folder): the executable and the empty profile
# database in /opt/yingce-helper/bin, a desktop entry and icons; the writable files live in a
# folder the installing administrator chooses (debconf question yingce-helper/program-folder),
# named to the executable by the link bin/program-folder -> /etc/opt/yingce-helper/program-folder.
include(ProgramVersion)

set(_linux ${PROJECT_SOURCE_DIR}/packaging/linux)
set(_pictures ${PROJECT_SOURCE_DIR}/src/ui/resources/pictures)
install(FILES ${_linux}/yingce-helper.desktop DESTINATION /usr/share/applications)
foreach(size 16 32 64)
  install(FILES ${_pictures}/emblem_${size}.png DESTINATION /usr/share/icons/hicolor/${size}x${size}/apps
          RENAME yingce-helper.png)
endforeach()
install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(CREATE_LINK /etc/opt/yingce-helper/program-folder
       \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/program-folder\" SYMBOLIC)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME yingce-helper)
set(CPACK_PACKAGE_VERSION ${YINGCE_DEB_VERSION})
set(CPACK_DEBIAN_PACKAGE_EPOCH ${YINGCE_DEB_EPOCH})
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/yingce-helper)
set(CPACK_PACKAGE_CONTACT "Yingce Helper maintainers <maintainers@yingce-helper.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Backs up the picture files of the business applications to FTP, Baidu Netdisk and DingTalk")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries it links (Qt 6, libcurl, unixODBC's libodbc, libsodium) come from
# dpkg-shlibdeps; the Qt plugins, the ODBC drivers' registry and FreeTDS are loaded at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-odbc, libqt6sql6-sqlite, qt6-qpa-plugins, unixodbc, tdsodbc, passwd, debconf (>= 0.5) | debconf-2.0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${_linux}/templates ${_linux}/config ${_linux}/postinst ${_linux}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
