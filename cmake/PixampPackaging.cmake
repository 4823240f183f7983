# The Debian package, made by CPack from the install rules of the whole tree:
# `cpack -G DEB` in the build folder, or the `package` target. Included after
# every folder that installs something.
include(GNUInstallDirs)

set(PIXAMP_MAINTAINER "Pixamp developers <pixamp@users.noreply.github.com>")
set(PIXAMP_HOMEPAGE "https://github.com/pixamp/pixamp")
# The day of this version's release, as the changelog's entry and the
# AppStream metadata's <release> give it.
set(PIXAMP_RELEASE_DATE "Sun, 13 Dec 2026 00:00:00 +0000")

# /usr/share/doc/pixamp: the licence in Debian's machine-readable copyright
# format, its text taken from LICENSE (Expat is that format's name for the
# MIT licence), and the changelog a native package carries.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(FIND "${license}" "Permission is hereby granted" terms)
string(SUBSTRING "${license}" ${terms} -1 license)
string(STRIP "${license}" license)
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " license "${license}")
set(docs ${PROJECT_BINARY_DIR}/package-docs)
file(GENERATE OUTPUT ${docs}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Pixamp
Upstream-Contact: ${PIXAMP_MAINTAINER}
Source: ${PIXAMP_HOMEPAGE}

Files: *
Copyright: 2026 Pixamp developers
License: Expat
 ${license}
")
file(GENERATE OUTPUT ${docs}/changelog CONTENT
"pixamp (${PROJECT_VERSION}) unstable; urgency=medium

  * First release for Linux desktops: the window with its desktop entry,
    icons, AppStream metadata and manual pages, as a Debian package.

 -- ${PIXAMP_MAINTAINER}  ${PIXAMP_RELEASE_DATE}
")
add_custom_command(OUTPUT ${docs}/changelog.gz
                   COMMAND gzip -9n -c ${docs}/changelog > ${docs}/changelog.gz
                   DEPENDS ${docs}/changelog
                   COMMENT "Compressing the changelog")
add_custom_target(pixamp_package_docs ALL DEPENDS ${docs}/changelog.gz)
install(FILES ${docs}/copyright ${docs}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pixamp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pixamp developers")
set(CPACK_PACKAGE_CONTACT ${PIXAMP_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL ${PIXAMP_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture and MP3 to video converter for video-sharing sites")
set(CPACK_PACKAGE_DESCRIPTION
    "Pixamp turns one still picture and one MP3 into an MP4 video that is ready
to upload to a video-sharing site. Its window has one button: press it, pick
a JPEG, pick an MP3, and Pixamp runs ffmpeg twice, once to scale the picture
and once to make an H.264 video with the MP3's own audio copied in unchanged.
The video lies next to the MP3, under the MP3's name.

The window speaks English or Portuguese, shows how far the encoder has got,
remembers the folders of the last picture and the last MP3, and opens the
file manager on the finished video.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Folders as Debian expects them whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PIXAMP_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from what the binaries link (dpkg-shlibdeps); the
# encoder is a program they start, which no linker sees.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS ffmpeg)
# xdg-open shows the donation page, and the video's folder on desktops
# without a file manager service; the conversion itself needs neither.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)

include(CPack)
