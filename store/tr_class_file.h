// The key file's bytes without the file around them. LoadFromFile and SaveToFile
// are these plus reading and atomically replacing the file; the fuzz target and
// the tests use them directly.
#pragma once

#include <cstdint>
#include <string>

class TSecretList;

inline constexpr std::uint16_t kKeyFileVersion = 252; // the version we write
inline constexpr std::uint16_t kFirstEncryptedVersion = 250;
inline constexpr std::size_t kKeyFilePlainPrefix = 5; // signature and version stay plain

// The whole content of a key file, as LoadFromFile reads it: clears the collection,
// returns 0 (loaded), 1 (no key file or damaged header) or 2 (newer version), and
// leaves the collection not modified. An exception leaves it empty.
int LoadKeyFileFromBytes(TSecretList& list, std::string bytes);

// The bytes SaveToFile writes (version 2.52, encrypted after the first five).
// Raises ELimitError, before building anything, for a value the file cannot hold
// or could not give back as it is. Changes nothing in the collection.
std::string SaveKeyFileToBytes(const TSecretList& list);

// The outer layer: encrypts or decrypts, in place, everything after the first
// five bytes with the file passphrase.
void EncryptKeyFileBody(std::string& bytes);
void DecryptKeyFileBody(std::string& bytes);
