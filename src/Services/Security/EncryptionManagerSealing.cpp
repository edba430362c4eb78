// Sealed payloads: the AES-256-GCM combined box under the master key.
#include "Services/Security/EncryptionManager.h"

namespace kavra {

// Sealing and opening run outside the lock on the snapshot's key, so a seal
// that started before lockVault() finishes with the key it started with.
QByteArray EncryptionManager::encryptData(const QByteArray& data) const {
    const StateSnapshot snapshot = stateSnapshot();
    if (snapshot.mode == SecurityMode::plain) return data;
    if (!snapshot.key) throw EncryptionError::locked();
    try {
        return Crypto::sealAesGcm(*snapshot.key, data);
    } catch (const CryptoError&) {
        throw EncryptionError::internalError();
    }
}

QByteArray EncryptionManager::decryptData(const QByteArray& data) const {
    const StateSnapshot snapshot = stateSnapshot();
    if (snapshot.mode == SecurityMode::plain) return data;
    if (!snapshot.key) throw EncryptionError::locked();
    return Crypto::openAesGcm(*snapshot.key, data);
}

}  // namespace kavra
