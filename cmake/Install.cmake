# Install layout: the three programs, their manual pages and completion, and the desktop
# integration (menu entry, icons in the hicolor theme, AppStream metainfo).
include(GNUInstallDirs)

set(VARO_APPSTREAM_ID "tw.varo.Varo" CACHE STRING "AppStream component id (reverse DNS)")
set(VARO_HOMEPAGE_URL "https://varo.example.org/" CACHE STRING "project home page")
# Software centres fetch the screenshot from the web: publish packaging/screenshots/ there.
set(VARO_SCREENSHOT_URL "${VARO_HOMEPAGE_URL}screenshots/main-window.png"
    CACHE STRING "screenshot shown by software centres")

set(VARO_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(VARO_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)

foreach(program varo varo-cli varo-devgateway)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(FILES ${VARO_PACKAGING_DIR}/varo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/varo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/varo-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME varo.png)
endforeach()

configure_file(${VARO_PACKAGING_DIR}/varo.metainfo.xml.in
               ${VARO_PACKAGING_OUT}/${VARO_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${VARO_PACKAGING_OUT}/${VARO_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(FILES ${VARO_PACKAGING_DIR}/completion/varo-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

install(FILES ${PROJECT_SOURCE_DIR}/devgateway/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME README.devgateway.md)
install(FILES ${VARO_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Documents built from sources: manual pages (scdoc to troff) and the change log, compressed
# without a time stamp so that two builds give the same bytes.
find_program(VARO_SCDOC scdoc)
find_program(VARO_GZIP gzip)
set(VARO_DOC_OUTPUTS)
function(varo_gzip_document source output command)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "${command} < \"$1\" | ${VARO_GZIP} -9n > \"$2\"" sh ${source} ${output}
    DEPENDS ${source} VERBATIM)
  set(VARO_DOC_OUTPUTS ${VARO_DOC_OUTPUTS} ${output} PARENT_SCOPE)
endfunction()

varo_gzip_document(${VARO_PACKAGING_DIR}/changelog ${VARO_PACKAGING_OUT}/changelog.gz cat)
install(FILES ${VARO_PACKAGING_OUT}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(VARO_SCDOC)
  foreach(page varo varo-cli varo-devgateway)
    varo_gzip_document(${VARO_PACKAGING_DIR}/man/${page}.1.scd
                       ${VARO_PACKAGING_OUT}/man/${page}.1.gz ${VARO_SCDOC})
    install(FILES ${VARO_PACKAGING_OUT}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
else()
  message(WARNING "scdoc not found: the manual pages are neither built nor installed")
endif()
add_custom_target(varo-docs ALL DEPENDS ${VARO_DOC_OUTPUTS})
file(MAKE_DIRECTORY ${VARO_PACKAGING_OUT}/man)

# The daily expiry reminder, a systemd user timer enabled for new users by its preset.
install(FILES ${VARO_PACKAGING_DIR}/systemd/varo-reminder.service
              ${VARO_PACKAGING_DIR}/systemd/varo-reminder.timer
        DESTINATION lib/systemd/user)
install(FILES ${VARO_PACKAGING_DIR}/systemd/50-varo.preset DESTINATION lib/systemd/user-preset)
