# The inspector's pure pieces are built into these two targets themselves:
# linking kavra_app would have the fuzz build compile the whole application
# layer (capture, hot keys, model, X11 and OCR backends) for them.
set(_inspection_sources
  ${PROJECT_SOURCE_DIR}/src/ViewModels/RepresentationPreview.cpp
  ${PROJECT_SOURCE_DIR}/src/ViewModels/PasteboardTypeEntry.cpp
  ${PROJECT_SOURCE_DIR}/src/ViewModels/PasteboardTypeEntryBuilder.cpp
  ${PROJECT_SOURCE_DIR}/src/ViewModels/EncodedText.cpp
  ${PROJECT_SOURCE_DIR}/src/Services/Clipboard/PasteboardChangeReading.cpp)
kavra_add_fuzzer(fuzz_representation_preview
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RepresentationPreviewFuzz.cpp ${_inspection_sources}
  LIBS kavra_storage kavra_sensitive)
kavra_add_fuzzer(fuzz_pasteboard_type_entry
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PasteboardTypeEntryFuzz.cpp ${_inspection_sources}
  LIBS kavra_storage kavra_sensitive)
