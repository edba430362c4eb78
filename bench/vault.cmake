# Vault: sealing and opening throughput, and one creation-strength key derivation.
add_executable(kavra_vault_bench ${CMAKE_CURRENT_LIST_DIR}/VaultBench.cpp)
target_link_libraries(kavra_vault_bench PRIVATE kavra_security kavra_test_fakes benchmark::benchmark)
