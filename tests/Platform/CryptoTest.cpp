/*
 * Checks key derivation, hashing and AES-GCM sealing against known vectors and by round trips. A
 * sealed box is a 12-byte nonce, the ciphertext and a 16-byte tag, in that order, which makes it
 * 28 bytes longer than its plaintext. The one-shot functions and the reusable AesGcmSealer and
 * AesGcmOpener must agree on that layout, so boxes sealed by one kind are opened by the other.
 * Sealing and opening report failure by throwing CryptoError, whose code tells a wrong size from a
 * failed tag, while key derivation returns an empty optional.
 */
#include "Platform/Crypto.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace kavra;

namespace {

SecureBytes bytes(const QByteArray& data) { return SecureBytes::fromByteArray(data); }

// Repeats one byte 32 times to make a 256-bit key, so different letters give different keys.
SecureBytes keyOf(char fill) { return bytes(QByteArray(32, fill)); }

// Returns the code of the CryptoError that opening throws. If the box opens, the running test is
// marked as failed and underlyingFailure is returned, a code none of the callers expects, so their
// comparison fails as well.
CryptoError::Code openFailure(const SecureBytes& key, const QByteArray& box) {
    try {
        Crypto::openAesGcm(key, box);
    } catch (const CryptoError& error) {
        return error.code();
    }
    ADD_FAILURE() << "the box opened";
    return CryptoError::Code::underlyingFailure;
}

}  // namespace

// Published PBKDF2-HMAC-SHA256 vectors (RFC 7914 section 11 and the widely used
// SHA-256 counterparts of the RFC 6070 set).
TEST(Crypto, Pbkdf2MatchesPublishedVectors) {
    struct Vector {
        // Byte arrays rather than C strings, because the last vector has a zero byte inside its
        // password and its salt and needs the explicit lengths 9 and 5.
        QByteArray password;
        QByteArray salt;
        std::uint32_t iterations;
        const char* hex;
    };
    const Vector vectors[] = {
        {"passwd", "salt", 1,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e30"
         "b"
         "d509112041d3a19783"},
        {"Password", "NaCl", 80000,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a272bdebba1d"
         "0"
         "78478f62b397f33c8d"},
        {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
        {QByteArray("pass\0word", 9), QByteArray("sa\0lt", 5), 4096, "89b69d0516f829893c696226650a8687"},
    };
    for (const Vector& v : vectors) {
        const QByteArray expected = QByteArray::fromHex(v.hex);
        // The length of the expected hex decides how many bytes are derived. The vectors ask for
        // 16, 32, 40 and 64 bytes, so output shorter than one 32-byte SHA-256 block, and output
        // ending partway through a second block, are both covered.
        const auto derived = Crypto::pbkdf2HmacSha256(bytes(v.password), v.salt, v.iterations,
                                                      static_cast<std::size_t>(expected.size()));
        // Must be an ASSERT, since the next line dereferences the optional.
        ASSERT_TRUE(derived.has_value()) << v.password.constData();
        EXPECT_EQ(derived->toByteArray().toHex(), expected.toHex()) << v.password.constData();
    }
}

TEST(Crypto, Sha256MatchesPublishedVectors) {
    EXPECT_EQ(Crypto::sha256(QByteArrayView()).toHex(),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Crypto::sha256("abc").toHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Crypto, Pbkdf2RefusesCountsTheLibraryCannotTake) {
    EXPECT_FALSE(Crypto::pbkdf2HmacSha256(bytes("pw"), "salt", 0, 32).has_value());
    // 2147483648 is 2^31, one more than a signed 32-bit int can hold, so it has to be refused
    // rather than converted to a negative count.
    EXPECT_FALSE(Crypto::pbkdf2HmacSha256(bytes("pw"), "salt", 2147483648u, 32).has_value());
    // An empty password and an empty salt are accepted, here with 1, the lowest count that is not
    // refused.
    EXPECT_TRUE(Crypto::pbkdf2HmacSha256(SecureBytes(), QByteArray(), 1, 32).has_value());
}

// GCM test case 14 of McGrew and Viega: zero key, zero nonce, one zero block.
TEST(Crypto, OpensTheStandardCombinedLayout) {
    // 12 bytes of nonce, 16 of ciphertext and 16 of tag, 44 in all.
    const QByteArray box = QByteArray(12, '\0') + QByteArray::fromHex("cea7403d4d606b6e074ec5d3baf39d18") +
                           QByteArray::fromHex("d0d1c8a799996bf0265b98b5d48ab919");
    EXPECT_EQ(Crypto::openAesGcm(keyOf('\0'), box), QByteArray(16, '\0'));
}

TEST(Crypto, SealedBoxesRoundTripWithFreshNonces) {
    const SecureBytes key = keyOf('k');
    // The sizes sit around the 16-byte AES block: empty, a single byte, one under, exact, one
    // over, and many blocks.
    for (const qsizetype size : {0, 1, 15, 16, 17, 4096}) {
        const QByteArray plain(size, 'x');
        const QByteArray first = Crypto::sealAesGcm(key, plain);
        const QByteArray second = Crypto::sealAesGcm(key, plain);
        EXPECT_EQ(first.size(), size + 28);
        // The same text sealed twice under one key must get two nonces, because GCM loses both
        // secrecy and authentication when a nonce repeats under a key.
        EXPECT_NE(first.left(12), second.left(12));
        EXPECT_EQ(Crypto::openAesGcm(key, first), plain);
        EXPECT_EQ(Crypto::openAesGcm(key, second), plain);
        EXPECT_EQ(Crypto::openAesGcmSecure(key, first).toByteArray(), plain);
    }
}

TEST(Crypto, DamagedOrForeignBoxesFailAuthentication) {
    const SecureBytes key = keyOf('k');
    const QByteArray box = Crypto::sealAesGcm(key, "some secret text");
    // Flips the lowest bit of each byte in turn. The 16-byte text makes a 44-byte box, so nonce,
    // ciphertext and tag are all covered.
    for (qsizetype i = 0; i < box.size(); ++i) {
        QByteArray damaged = box;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
        EXPECT_EQ(openFailure(key, damaged), CryptoError::Code::authenticationFailure) << "byte " << i;
    }
    EXPECT_EQ(openFailure(keyOf('o'), box), CryptoError::Code::authenticationFailure);
    EXPECT_EQ(openFailure(key, box.left(box.size() - 1)), CryptoError::Code::authenticationFailure);
    // 28 bytes is the length of a box with empty plaintext, so it gets as far as the tag check and
    // fails there. 27 bytes cannot hold both a nonce and a tag and is refused for its size.
    EXPECT_EQ(openFailure(key, QByteArray(28, '\0')), CryptoError::Code::authenticationFailure);
    EXPECT_EQ(openFailure(key, QByteArray(27, '\0')), CryptoError::Code::incorrectParameterSize);
    EXPECT_EQ(openFailure(key, QByteArray()), CryptoError::Code::incorrectParameterSize);
}

TEST(Crypto, KeysOtherThan256BitsAreRefused) {
    for (const int size : {0, 16, 31, 33}) {
        const SecureBytes key = bytes(QByteArray(size, 'k'));
        try {
            Crypto::sealAesGcm(key, "x");
            ADD_FAILURE() << size;
        } catch (const CryptoError& error) {
            EXPECT_EQ(error.code(), CryptoError::Code::incorrectKeySize);
        }
        // A 40-byte box is long enough to be well formed, so the key size must be what is
        // reported, not a failed tag.
        EXPECT_EQ(openFailure(key, QByteArray(40, '\0')), CryptoError::Code::incorrectKeySize);
    }
}

TEST(Crypto, AnOpenerOpensManyBoxesAsOneShotOpensDo) {
    // One context serves box after box, a failed one in between included.
    const SecureBytes key = keyOf('k');
    Crypto::AesGcmOpener opener(key);
    const QByteArray standard = QByteArray(12, '\0') + QByteArray::fromHex("cea7403d4d606b6e074ec5d3baf39d18") +
                                QByteArray::fromHex("d0d1c8a799996bf0265b98b5d48ab919");
    EXPECT_EQ(Crypto::AesGcmOpener(keyOf('\0')).open(standard), QByteArray(16, '\0'));
    // The sizes grow and then drop back to 3, so anything left over from a longer box would show
    // in a shorter one.
    for (const qsizetype size : {0, 1, 17, 4096, 3}) {
        const QByteArray plain(size, static_cast<char>('a' + size % 26));
        const QByteArray box = Crypto::sealAesGcm(key, plain);
        EXPECT_EQ(opener.open(box), plain);
        QByteArray damaged = box;
        // The last byte belongs to the tag, so the ciphertext itself stays intact.
        damaged[damaged.size() - 1] = static_cast<char>(damaged[damaged.size() - 1] ^ 0x01);
        try {
            opener.open(damaged);
            ADD_FAILURE() << "a damaged box opened";
        } catch (const CryptoError& error) {
            EXPECT_EQ(error.code(), CryptoError::Code::authenticationFailure);
        }
        EXPECT_EQ(opener.open(box), plain);
    }
    try {
        opener.open(QByteArray(27, '\0'));
        ADD_FAILURE() << "a short box opened";
    } catch (const CryptoError& error) {
        EXPECT_EQ(error.code(), CryptoError::Code::incorrectParameterSize);
    }
    try {
        // The constructor checks the key size, so a wrong key fails before any box is offered.
        Crypto::AesGcmOpener shortKey(bytes(QByteArray(16, 'k')));
        ADD_FAILURE() << "a 128-bit key was taken";
    } catch (const CryptoError& error) {
        EXPECT_EQ(error.code(), CryptoError::Code::incorrectKeySize);
    }
}

TEST(Crypto, ASealerSealsManyBoxesAsOneShotSealsDo) {
    // Past one draw of nonces: every box opens under its own associated data,
    // and no nonce comes twice.
    const SecureBytes key = keyOf('s');
    Crypto::AesGcmSealer sealer(key);
    QSet<QByteArray> nonces;
    for (int i = 0; i < 600; ++i) {
        const QByteArray plain(i % 50, static_cast<char>('a' + i % 26));
        const QByteArray aad = QByteArray("clip") + QByteArray::number(i);
        const QByteArray box = sealer.seal(plain, aad);
        ASSERT_EQ(box.size(), plain.size() + qsizetype(Crypto::kSealOverhead));
        EXPECT_EQ(Crypto::openAesGcm(key, box, aad), plain);
        // The set drops duplicates, so 600 entries after the loop mean 600 distinct nonces.
        nonces.insert(box.first(qsizetype(Crypto::kNonceSize)));
    }
    EXPECT_EQ(nonces.size(), 600);
    // The tag covers the associated data.
    const QByteArray box = sealer.seal("text", "clip1");
    try {
        Crypto::openAesGcm(key, box, "clip2");
        ADD_FAILURE() << "a box opened under other associated data";
    } catch (const CryptoError& error) {
        EXPECT_EQ(error.code(), CryptoError::Code::authenticationFailure);
    }
    try {
        Crypto::AesGcmSealer shortKey(bytes(QByteArray(16, 'k')));
        ADD_FAILURE() << "a 128-bit key was taken";
    } catch (const CryptoError& error) {
        EXPECT_EQ(error.code(), CryptoError::Code::incorrectKeySize);
    }
}
