# What a user installs: the client, its desktop entry and icons, packed as a .deb by CPack.
# The stand-in service and the tool runner are development aids and stay out of the package.
include(GNUInstallDirs)
# The package needs only the client; scripts/impacheteaza.sh builds it before packing.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/pachet/Velmora.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/pachet/velmora.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(marime 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/pachet/pictograme/${marime}/velmora.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${marime}x${marime}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/pachet/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmora)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "Echipa Velmora <echipa@velmora.ro>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Clientul desktop Velmora: agenți AI care lucrează pe calculatorul tău")
set(CPACK_PACKAGE_DESCRIPTION
  "Te conectezi la serviciul Velmora, discuți cu unul dintre agenții lui și îl lași să citească,\
 să caute și să scrie fișiere, să ruleze comenzi și să lucreze cu documente Word, Excel,\
 PowerPoint și PDF pe calculatorul tău. Scrierile și comenzile pot aștepta aprobarea ta.")
set(CPACK_PACKAGE_FILE_NAME "velmora_${PROJECT_VERSION}_amd64")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
# Library dependencies come from the linked libraries themselves; the X11 platform plugin and a
# Secret Service are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velmora.ro")
include(CPack)

# The package is packed from this build and checked: contents, declared dependencies, desktop
# entry, and the unpacked program starting far enough to print its usage.
add_test(NAME pachet_deb
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/verifica-deb.sh ${CMAKE_BINARY_DIR})
set_tests_properties(pachet_deb PROPERTIES TIMEOUT 300)
