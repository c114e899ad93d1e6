// The key file's bytes without the file around them. LoadFromFile and SaveToFile
// are these plus reading and atomically replacing the file; the fuzz target and
// the tests use them directly.
#pragma once

#include "tr_class.h"

#include <cstdint>
#include <string>

class TSealKey;

inline constexpr std::uint16_t kKeyFileVersion = 252; // the version we write
inline constexpr std::uint16_t kFirstEncryptedVersion = 250;
inline constexpr std::size_t kKeyFilePlainPrefix = 5; // signature and version stay plain

// The largest content (behind the first five bytes) a key file can have: the
// header with 255 category names, 65535 keys with the longest remarks and
// history, 65535 TAN lists of 65535 TANs with the longest TANs and BENs. A
// source that tells no size is never read beyond it.
inline constexpr std::uint64_t kMaxKeyFileHeader = 2 + 2 + 40 + 1 + 255 * 40;
inline constexpr std::uint64_t kMaxKeyRecord = 4 * 40 + 2 + 65535 + 80 + 1 + 1 + 3 + 3 + 2 + 65535;
inline constexpr std::uint64_t kMaxTanRecord = 255 + 255 + 1 + 3 + 4 + 3 + 40;
inline constexpr std::uint64_t kMaxTanListRecord = 1 + 4 + 40 + 65535 * kMaxTanRecord;
inline constexpr std::size_t kMaxKeyFileContent =
    kMaxKeyFileHeader + 65535 * kMaxKeyRecord + 65535 * kMaxTanListRecord;

// The whole content of a key file, as LoadFromFile reads it: clears the collection,
// returns 0 (loaded), 1 (no key file or damaged header) or 2 (newer version), and
// leaves the collection not modified. An exception leaves it empty.
int LoadKeyFileFromBytes(TSecretList& list, std::string bytes);
// The same with the master password: reads sealed files too (LoadFromFile's
// results with a password).
TLoadResult LoadKeyFileFromBytes(TSecretList& list, std::string bytes, const AnsiString& password);

// The bytes SaveToFile writes (version 2.52, encrypted after the first five).
// Raises ELimitError, before building anything, for a value the file cannot hold
// or could not give back as it is. Changes nothing in the collection.
std::string SaveKeyFileToBytes(const TSecretList& list);
// The sealed file (version 3.00) with the given key; the same refusals.
std::string SaveSealedKeyFileToBytes(const TSecretList& list, const TSealKey& key);

// The outer layer: encrypts or decrypts, in place, everything after the first
// five bytes with the file passphrase.
void EncryptKeyFileBody(std::string& bytes);
void DecryptKeyFileBody(std::string& bytes);
