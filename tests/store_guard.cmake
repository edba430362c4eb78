# The store's GUI-thread guard, under a QGuiApplication of its own (its own main).
kavra_add_test_suite(kavra_store_guard_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Services/Storage/guard/StoreThreadGuardTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/Services/Storage/StoreTestSupport.cpp
  LIBS kavra_storage Qt6::Gui)
