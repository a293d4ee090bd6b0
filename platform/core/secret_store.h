// The desktop's secret store behind one small interface, for the passwords
// the user asks the program to remember (login and proxy passwords). The GUI
// installs a store backed by the desktop keyring; with none installed, or one
// that does not answer, nothing is remembered. Secrets never go to files.
// Also the wiping of secrets held in memory.
#pragma once
#include <cstddef>
#include <map>
#include <string>

class ISecretStore {
public:
  virtual ~ISecretStore() = default;
  // True when the store answers (a keyring is reachable). May block briefly.
  virtual bool Available() = 0;
  // The secret of key into *secret; false when missing or the store fails.
  virtual bool Read(const std::string& key, std::string* secret) = 0;
  virtual bool Write(const std::string& key, const std::string& secret) = 0;
  // True when the key is gone afterwards (also when it never existed).
  virtual bool Remove(const std::string& key) = 0;
};

// Installs the store (not owned); null removes it. UI thread.
void SetSecretStore(ISecretStore* store);
ISecretStore* GetSecretStore();

// Convenience over the installed store: false without one.
bool SecretStoreAvailable();
bool ReadSecret(const std::string& key, std::string* secret);
bool WriteSecret(const std::string& key, const std::string& secret);
bool RemoveSecret(const std::string& key);

// A store kept in memory, for tests and for runs without a keyring that
// still want the answers of one (never installed by the program itself).
class CMemorySecretStore : public ISecretStore {
public:
  bool available = true;
  std::map<std::string, std::string> secrets;
  bool Available() override { return available; }
  bool Read(const std::string& key, std::string* secret) override;
  bool Write(const std::string& key, const std::string& secret) override;
  bool Remove(const std::string& key) override;
};

// Overwrites memory that held a secret so the compiler cannot drop the stores.
void SecureWipe(void* data, std::size_t len);
// Wipes the string's characters, then empties it.
void SecureWipe(std::string* s);
