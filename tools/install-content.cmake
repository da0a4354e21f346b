# Copies Content/ and EditorAssets/ into the install folder. A file there that is newer than its
# source was saved by the editor or the game: it is kept (and named), so installing again never
# throws away an edit. Set MARROWFEN_SOURCE_DIR before including this script.
foreach(folder Content EditorAssets)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE "${MARROWFEN_SOURCE_DIR}/${folder}"
       "${MARROWFEN_SOURCE_DIR}/${folder}/*")
  foreach(relative IN LISTS sources)
    # Hidden files (the repository's placeholders) are no content: never shipped.
    if(relative MATCHES "(^|/)\\.")
      continue()
    endif()
    set(source "${MARROWFEN_SOURCE_DIR}/${folder}/${relative}")
    set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${folder}/${relative}")
    # Equal times count as newer both ways: such a file is up to date.
    if(EXISTS "${target}" AND "${target}" IS_NEWER_THAN "${source}")
      if(NOT "${source}" IS_NEWER_THAN "${target}")
        message(STATUS "Kept (edited after its source): ${target}")
      endif()
      continue()
    endif()
    get_filename_component(folderOfTarget "${target}" DIRECTORY)
    file(INSTALL "${source}" DESTINATION "${folderOfTarget}")
  endforeach()
endforeach()
