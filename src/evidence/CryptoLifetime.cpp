/*
 * Asks libcrypto at startup not to run its own exit cleanup.
 */
#include "evidence/CryptoLifetime.h"

#include <openssl/crypto.h>

namespace tavrisk {

void keepCryptoUntilExit() { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }

}  // namespace tavrisk
