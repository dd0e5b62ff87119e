// The signing identity and its secret, as the environment configures them (never from the
// program's settings file), and the prompt a caller may register for the secret.
#pragma once

#include <cryptomsg/signing.h>

#include <optional>

#include "tarnelle.h"

namespace tarnelle {

// nullopt when no identity is configured.
std::optional<cryptomsg::SigningIdentity> configuredIdentity();

// The registered prompt; else the private file; else the environment variable.
cryptomsg::SecretSource configuredSecret();

void setSecretPrompt(KX_SecretPrompt prompt, void* context);

}  // namespace tarnelle
