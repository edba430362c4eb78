// The device owner's check through PAM: the user is always the one the
// process runs as, never one named by the caller.
#include "Platform/OwnerPasswordCheck.h"

#include <security/pam_appl.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kavra {

namespace {

// The service whose auth stack checks a login password.
constexpr const char* serviceName = "login";

// The entry's strings live in the local buffer, so the name is copied out before it goes. A failed
// lookup and a user without an entry both give an empty name, which the caller reports as
// unavailable.
std::string ownUserName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
    return found->pw_name;
}

// Answers every hidden prompt with the password; PAM frees the answers.
int converse(int count, const pam_message** messages, pam_response** responses, void* context) {
    if (count <= 0) return PAM_CONV_ERR;
    const auto* password = static_cast<const SecureBytes*>(context);
    // Zeroed, so a message skipped below keeps a null answer, and the cleanup can tell which
    // replies were filled.
    auto* replies = static_cast<pam_response*>(std::calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
    if (!replies) return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        if (messages[i]->msg_style != PAM_PROMPT_ECHO_OFF) continue;
        // One zeroed byte more than the password ends the C string PAM reads.
        auto* copy = static_cast<char*>(std::calloc(password->size() + 1, 1));
        if (!copy) {
            for (int j = 0; j < i; ++j) {
                if (replies[j].resp) {
                    std::memset(replies[j].resp, 0, std::strlen(replies[j].resp));
                    std::free(replies[j].resp);
                }
            }
            std::free(replies);
            return PAM_BUF_ERR;
        }
        if (!password->empty()) std::memcpy(copy, password->data(), password->size());
        replies[i].resp = copy;
    }
    *responses = replies;
    return PAM_SUCCESS;
}

OwnerPasswordCheckResult checkWithPam(const SecureBytes& password) {
    const std::string user = ownUserName();
    if (user.empty()) return OwnerPasswordCheckResult::unavailable;
    // Holds a pointer to the caller's password, not a copy; converse reads it as const again.
    const pam_conv conversation{&converse, const_cast<SecureBytes*>(&password)};
    pam_handle_t* handle = nullptr;
    if (pam_start(serviceName, user.c_str(), &conversation, &handle) != PAM_SUCCESS)
        return OwnerPasswordCheckResult::unavailable;
    const int status = pam_authenticate(handle, PAM_SILENT);
    // Ended before the result is mapped, so every status releases the handle.
    pam_end(handle, status);
    switch (status) {
        case PAM_SUCCESS: return OwnerPasswordCheckResult::accepted;
        // Only a failed check or too many tries means a wrong password; a fault in the PAM setup
        // must not be told to the user as one.
        case PAM_AUTH_ERR:
        case PAM_MAXTRIES: return OwnerPasswordCheckResult::rejected;
        default: return OwnerPasswordCheckResult::unavailable;
    }
}

}  // namespace

OwnerPasswordCheck systemOwnerPasswordCheck() { return &checkWithPam; }

}  // namespace kavra
