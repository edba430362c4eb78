# The store's GUI-thread guard, under a QGuiApplication of its own (its own main).
kavra_add_test_suite(kavra_store_guard_tests
  FILES Services/Storage/guard/StoreThreadGuardTest.cpp
  LIBS kavra_storage kavra_store_test_support Qt6::Gui)
