// The installed secret store and the wiping of secrets.
#include "platform/core/secret_store.h"

namespace {
// Keeps one process-wide pointer to the secret store the program installed, and answers false
// through the helpers while it is null. It also holds the in-memory store and the wiping of
// buffers.
ISecretStore* g_store = nullptr;
}

void SetSecretStore(ISecretStore* store) { g_store = store; }
ISecretStore* GetSecretStore() { return g_store; }

bool SecretStoreAvailable() { return g_store && g_store->Available(); }
bool ReadSecret(const std::string& key, std::string* secret) { return g_store && g_store->Read(key, secret); }
bool WriteSecret(const std::string& key, const std::string& secret) { return g_store && g_store->Write(key, secret); }
bool RemoveSecret(const std::string& key) { return g_store && g_store->Remove(key); }

bool CMemorySecretStore::Read(const std::string& key, std::string* secret) {
  if (!available) return false;
  auto it = secrets.find(key);
  if (it == secrets.end()) return false;
  *secret = it->second;
  return true;
}
bool CMemorySecretStore::Write(const std::string& key, const std::string& secret) {
  if (!available) return false;
  secrets[key] = secret;
  return true;
}
// Returns true whether or not erase found the key, since either way it is gone.
bool CMemorySecretStore::Remove(const std::string& key) {
  if (!available) return false;
  secrets.erase(key);
  return true;
}

void SecureWipe(void* data, std::size_t len) {
  // Writes through a volatile pointer must be carried out, even if the memory is never read again.
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  while (len--) *p++ = 0;
}

void SecureWipe(std::string* s) {
  if (!s) return;
  // Wiping must precede clear(), which sets the size to 0 and would leave no length to overwrite.
  if (!s->empty()) SecureWipe(s->data(), s->size());
  s->clear();
}
