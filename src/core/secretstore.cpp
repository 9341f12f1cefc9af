/*
 * Returns the store installed through setInstance, else one in-memory store kept for the whole
 * process.
 */
#include "core/secretstore.h"

namespace marlow2 {

namespace {
SecretStore *g_store = nullptr;
}

SecretStore &SecretStore::instance()
{
    static MemorySecretStore memory;
    return g_store ? *g_store : memory;
}

void SecretStore::setInstance(SecretStore *store) { g_store = store; }

} // namespace marlow2
