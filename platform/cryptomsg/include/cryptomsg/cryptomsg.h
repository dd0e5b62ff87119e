// cryptomsg: signed messages, certificate stores, chain status, SHA-1 RSA checks and signing,
// in the shape the signature library expects of the platform's cryptographic messaging.
//
//  - message.h      decode a signed message (BER, DER or PEM), its content, signer
//                   identifiers and certificates; verify one signer with a given certificate
//  - certificate.h  certificates, their display name, validity and issuer-and-serial;
//                   certificate stores read from files; lookup by issuer and serial
//  - chain.h        chain building against the system's trust anchors, reported as
//                   trust error and info bits in the platform's layout
//  - rsa_check.h    SHA-1 RSA PKCS#1 v1.5 checks of little-endian signature blobs
//  - signing.h      signing identities (PKCS#12 file or PKCS#11 token), their secrets, and
//                   attached SHA-1 signing
//  - last_error.h   the calling thread's last error, as the platform's error codes
//
// Backed by OpenSSL 3 and, for tokens, libp11.
#pragma once

#include "cryptomsg/certificate.h"
#include "cryptomsg/chain.h"
#include "cryptomsg/last_error.h"
#include "cryptomsg/message.h"
#include "cryptomsg/rsa_check.h"
#include "cryptomsg/signing.h"
