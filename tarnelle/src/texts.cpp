/*
 * Turns numeric statuses and error codes into fixed English texts by searching constant tables.
 * Every query goes through one linear search that compares whole values, so a status with several
 * bits set matches no single-bit entry and gets the fallback text. The status query picks its
 * tables by kind and tries the shared bits second, while the two chain line functions use separate
 * tables whose texts end in a newline. The views returned point at string literals, so they stay
 * valid for the whole run and nobody frees them.
 */
#include "texts.h"

#include <algorithm>
#include <span>

namespace tarnelle {

namespace {

// The text must be a string literal: callers keep the view after the lookup returns, and the chain
// printout passes its data pointer to a C function that needs the terminating zero.
struct Entry {
    uint32_t value;
    std::string_view text;
};

constexpr std::string_view kStatusUnknown = "Status unknown";

// Bits that mean the same in info and error statuses.
constexpr Entry kSharedBits[] = {
    {0x100, "CERT_TRUST_INVALID_EXTENSION:"},
    {0x200, "CERT_TRUST_INVALID_POLICY_CONSTRAINTS:"},
    {0x400, "CERT_TRUST_INVALID_BASIC_CONSTRAINTS:"},
    {0x800, "CERT_TRUST_INVALID_NAME_CONSTRAINTS:"},
    {0x1000, "CERT_TRUST_HAS_NOT_SUPPORTED_NAME_CONSTRAINT:"},
    {0x2000, "CERT_TRUST_HAS_NOT_DEFINED_NAME_CONSTRAINT:"},
    {0x4000, "CERT_TRUST_HAS_NOT_PERMITTED_NAME_CONSTRAINT:"},
    {0x8000, "CERT_TRUST_HAS_EXCLUDED_NAME_CONSTRAINT:"},
};

// Zero is an entry of its own, so a status without bits gets a proper text instead of the
// fallback. Bits 0x100 to 0x8000 are left to kSharedBits.
constexpr Entry kInfoBits[] = {
    {0, "NO ERROR: no error in status"},
    {1, "Exact match issuer cert found for this cert"},
    {2, "Key match issuer cert found for this certificate"},
    {4, "Name match issuer cert found for this cert"},
    {8, "This certificate is self-signed"},
    {0x10000, "The certificate chain created is a complex chain"},
};

// The values 1 to 8 also occur in kInfoBits with other meanings, so a value can be read only
// together with its kind: 8 is a missing valid signature here and a self-signed certificate there.
constexpr Entry kErrorBits[] = {
    {0, "No error for this certificate/chain"},
    {1, "One/this cert in the chain is not time-valid"},
    {2, "Certs in chain are not properly time-nested"},
    {4, "Trust for one/this cert in the chain has been revoked"},
    {8, "One/this cert in chain misses valid signature"},
    {16, "Cert or chain not valid in its proposed usage"},
    {32, "Cert or chain is based on an untrusted root"},
    {64, "Revoc. status of one/this cert in chain unknown"},
    {128,
     "One cert in the chain was issued by a CA that the original cert had certified. "
     "(CYCLIC!!!)\n"},
    {0x10000, "The certificate chain is not complete"},
    {0x20000, "A CTL used to create chain was not time-valid"},
};

// The table holds unsigned values, so the negative verdict is stored as 0xFFFFFFFF. A caller's int
// -1 converts to the same number and matches.
constexpr Entry kTimeValidity[] = {
    {0, "TIME VALIDITY OK: date is within certificate validity"},
    {1, "NOT AFTER FAILURE: certificate is expired"},
    {static_cast<uint32_t>(-1), "NOT BEFORE FAILURE: certificate is not valid yet"},
};

constexpr Entry kErrorCodes[] = {
    {6, "ERROR_INVALID_HANDLE: invalid Handle"},
    {87, "ERROR_INVALID_PARAMETER: invalid parameter"},
    {0x8007000E, "E_OUTOFMEMORY: out of memory"},
    {0x80070057, "E_INVALIDARG: invalid argument"},
    {0x80090001, "NTE_BAD_UID: bad UID"},
    {0x80090002, "NTE_BAD_HASH: bad Hash"},
    {0x80090003, "NTE_BAD_KEY: bad Key"},
    {0x80090006, "NTE_BAD_SIGNATURE: bad signature"},
    {0x80090009, "NTE_BAD_FLAGS: bad Flags"},
    {0x8009000A, "NTE_BAD_TYPE: bad type"},
    {0x8009000D, "NTE_NO_KEY: no key"},
    {0x80090020, "NTE_FAIL: wrong parameter[s]"},
    {0x80091002, "CRYPT_E_UNKNOWN_ALGO: unknown algorithm"},
    {0x80091004, "CRYPT_E_INVALID_MSG_TYPE: message type is invalid"},
    {0x80091005, "CRYPT_E_UNEXPECTED_ENCODING: unexpected encoding. \n"},
    {0x80091006, "CRYPT_E_AUTH_ATTR_MISSING: message lacks an expected attribute"},
    {0x80091007, "CRYPT_E_HASH_VALUE: hash value is not correct"},
    {0x8009100E, "CRYPT_E_SIGNER_NOT_FOUND: signer not found"},
    {0x80092002, "CRYPT_E_BAD_ENCODE: error encountered encoding or decoding"},
    {0x80092004, "CRYPT_E_NOT_FOUND: property or element not found"},
    {0x80093000, "CRYPT_E_OSS_ERROR: OSS error"},
};

// Differs from kErrorBits in coverage as well as in newlines. 0x40000 has a line here but is
// "Status unknown" for kind 'T', while 0x100 has a text for kind 'T' and falls to the ODD line
// here.
constexpr Entry kChainErrorLines[] = {
    {0, "No error found for this certificate or chain.\n"},
    {1, "One/this cert in the chain is not time-valid.\n"},
    {2, "Certs in chain are not properly time-nested.\n"},
    {4, "Trust for one/this cert in the chain has been revoked.\n"},
    {8, "One/this cert in chain misses valid signature.\n"},
    {16, "Cert or chain not valid in its proposed usage.\n"},
    {32, "Cert or chain is based on an untrusted root.\n"},
    {64, "Revoc. status of one/this cert in chain unknown.\n"},
    {128,
     "One cert in the chain was issued by a CA that the original cert had certified. "
     "(CYCLIC!!!)\n"},
    {0x10000, "The certificate chain is not complete.\n"},
    {0x20000, "A CTL used to create chain was not time-valid.\n"},
    {0x40000, "A CTL used to create chain missed valid signature.\n"},
    {0x80000, "A CTL used to create this chain is not valid for usage.\n"},
};

constexpr Entry kChainInfoLines[] = {
    {0, "No information status reported.\n"},
    {1, "Exact match issuer cert found for this cert.\n"},
    {2, "Key match issuer cert found for this certificate.\n"},
    {4, "Name match issuer cert found for this cert.\n"},
    {8, "This certificate is self-signed.\n"},
    {0x10000, "The certificate chain created is a complex chain.\n"},
};

// Compares for equality and does not test bits: 9, which is 8 and 1 together, finds nothing even
// though both have entries. An empty result means no entry, which differs from the entry for 0.
std::optional<std::string_view> lookup(std::span<const Entry> table, uint32_t value) {
    auto found = std::find_if(table.begin(), table.end(),
                              [value](const Entry& e) { return e.value == value; });
    if (found == table.end()) return std::nullopt;
    return found->text;
}

}  // namespace

std::optional<std::string_view> statusText(uint32_t value, char kind) {
    std::optional<std::string_view> text;
    switch (kind) {
        case 'C':
            text = lookup(kInfoBits, value);
            // Only values absent from the specific table get here. For example, 0x400 is not in
            // kInfoBits and takes its text from kSharedBits.
            if (!text) text = lookup(kSharedBits, value);
            break;
        case 'T':
            text = lookup(kErrorBits, value);
            if (!text) text = lookup(kSharedBits, value);
            break;
        case 'V':
            text = lookup(kTimeValidity, value);
            break;
        default:
            // Returns at once so that an unknown kind stays distinct from an unknown value: the
            // first gives nullopt, the second "Status unknown".
            return std::nullopt;
    }
    return text ? *text : kStatusUnknown;
}

std::optional<std::string_view> errorText(uint32_t code) {
    // Tested before the search because 0 has no entry and would otherwise come back as an unknown
    // error.
    if (code == 0) return std::nullopt;
    auto text = lookup(kErrorCodes, code);
    return text ? *text : "UNKNOWN: N.A";
}

std::string_view chainErrorLine(uint32_t errorStatus) {
    auto text = lookup(kChainErrorLines, errorStatus);
    return text ? *text
                : "ODD! Chain error status is set, but we do not know this kind of error.\n";
}

// Never empty, so the printout can use the result without a check.
std::string_view chainInfoLine(uint32_t infoStatus) {
    auto text = lookup(kChainInfoLines, infoStatus);
    return text ? *text : "ODD! Status unclear for this certificate chain.\n";
}

}  // namespace tarnelle
