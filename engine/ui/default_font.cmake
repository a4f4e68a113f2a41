# Embeds the UI's default font (DejaVu Sans, Debian's fonts-dejavu-core) into engine_render.
# Included from engine/CMakeLists.txt inside the engine_render block. The generated source pulls
# the file in at assembly time; OBJECT_DEPENDS rebuilds it when the font file changes.

find_file(VENNAROTH_DEFAULT_FONT DejaVuSans.ttf
          PATHS /usr/share /usr/local/share
          PATH_SUFFIXES fonts/truetype/dejavu fonts/dejavu fonts/TTF
          DOC "TrueType file embedded as the UI's default font (Debian: fonts-dejavu-core)"
          REQUIRED)

set(default_font_source ${CMAKE_CURRENT_BINARY_DIR}/ui/default_font_data.cpp)
configure_file(${CMAKE_CURRENT_LIST_DIR}/default_font_data.cpp.in ${default_font_source} @ONLY)
set_source_files_properties(${default_font_source} PROPERTIES OBJECT_DEPENDS ${VENNAROTH_DEFAULT_FONT})
target_sources(engine_render PRIVATE ${default_font_source})
