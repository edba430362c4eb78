// Seal and open throughput of the vault for small and large payloads, and the
// cost of one password derivation at the creation round count.
#include "Platform/Crypto.h"
#include "Platform/Linux/LinuxBiometricAuthenticator.h"
#include "Platform/UserDefaults.h"
#include "Services/Security/EncryptionManager.h"
#include "fakes/InMemorySecretStore.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using kavra::EncryptionManager;

EncryptionManager& unlockedVault() {
    static EncryptionManager* const vault = [] {
        EncryptionManager::Options options;
        options.creationIterations = 1000;  // creation is not what is measured here
        options.service = QStringLiteral("app.kavra.ClipboardManager.bench");
        auto* manager = new EncryptionManager(std::make_shared<kavra::InMemorySecretStore>(),
                                              std::make_shared<kavra::LinuxBiometricAuthenticator>(), options);
        manager->setMode(kavra::SecurityMode::encrypted);
        manager->initializeVault(QStringLiteral("bench password"));
        return manager;
    }();
    return *vault;
}

void BM_Seal(benchmark::State& state) {
    const QByteArray payload(state.range(0), 'p');
    EncryptionManager& vault = unlockedVault();
    for (auto _ : state) benchmark::DoNotOptimize(vault.encryptData(payload));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Seal)->Arg(1 << 10)->Arg(1 << 20);

void BM_Open(benchmark::State& state) {
    EncryptionManager& vault = unlockedVault();
    const QByteArray sealed = vault.encryptData(QByteArray(state.range(0), 'p'));
    for (auto _ : state) benchmark::DoNotOptimize(vault.decryptData(sealed));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Open)->Arg(1 << 10)->Arg(1 << 20);

void BM_DeriveCreationKey(benchmark::State& state) {
    const auto password = kavra::SecureBytes::fromByteArray("bench password");
    const QByteArray salt(16, 's');
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            kavra::Crypto::pbkdf2HmacSha256(password, salt, EncryptionManager::kCreationIterations, 32));
    }
}
BENCHMARK(BM_DeriveCreationKey)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    // The vault reads the stored mode when it is made: keep the user's preferences out of it.
    QTemporaryDir scratch;
    kavra::UserDefaults::setStandardFile(scratch.filePath(QStringLiteral("preferences.json")));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
