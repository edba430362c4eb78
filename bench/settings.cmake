# The settings window over the model on a seeded history: its build shortly
# after launch, a warm showing and a rebuild at a language change.
if(TARGET kavra_ui)
  add_executable(kavra_settings_bench ${CMAKE_CURRENT_LIST_DIR}/SettingsBench.cpp)
  target_link_libraries(kavra_settings_bench PRIVATE kavra_bench_model kavra_ui)
endif()
