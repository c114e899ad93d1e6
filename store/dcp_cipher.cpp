#include "dcp_cipher.h"

#include "dcp_wipe.h"
#include "tr_errors.h"
#include "tr_stream.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <new>
#include <vector>

namespace {

constexpr std::size_t kStreamChunk = 8192;

// Overwrites a buffer of key material with 255 when it goes out of scope,
// also on the error paths.
class TKeyBufferGuard {
public:
    explicit TKeyBufferGuard(std::vector<std::uint8_t>& buffer) : FBuffer(buffer) {}
    ~TKeyBufferGuard() { DCPFillSecure(FBuffer.data(), FBuffer.size(), 0xFF); }
    TKeyBufferGuard(const TKeyBufferGuard&) = delete;
    TKeyBufferGuard& operator=(const TKeyBufferGuard&) = delete;

private:
    std::vector<std::uint8_t>& FBuffer;
};

// Where the bytes of a stream lie when they are one block of memory the
// cipher may work on directly.
class TDirectStream {
public:
    explicit TDirectStream(TStream& stream)
        : FMemoryStream(dynamic_cast<TMemoryStream*>(&stream)),
          FView(dynamic_cast<TBufferViewStream*>(&stream)) {}

    std::uint8_t* Memory() const {
        if (FMemoryStream != nullptr)
            return reinterpret_cast<std::uint8_t*>(FMemoryStream->Memory());
        return FView != nullptr ? ViewMemory(*FView) : nullptr;
    }
    // Makes room for size bytes; false when the stream cannot grow that far.
    bool Reserve(std::size_t size) const {
        if (FMemoryStream != nullptr && FMemoryStream->Size() < size)
            FMemoryStream->SetSize(size);
        return FMemoryStream != nullptr || FView->Size() >= size;
    }

private:
    // A view takes part as soon as it tells where its bytes are.
    template <class TView> static std::uint8_t* ViewMemory(TView& view) {
        if constexpr (requires { view.Memory(); })
            return reinterpret_cast<std::uint8_t*>(view.Memory());
        else
            return nullptr;
    }

    TMemoryStream* FMemoryStream;
    TBufferViewStream* FView;
};

} // namespace

void TDCP_cipher::SetKey(const void*, int sizeBits, const void*) {
    if (FInitialized)
        Wipe();
    if (sizeBits <= 0 || sizeBits % 4 != 0 || sizeBits > MaxKeySize())
        throw EDCP_cipher("Invalid key size");
    FInitialized = true;
}

void TDCP_cipher::Wipe() {
    FInitialized = false;
}

void TDCP_cipher::SetKeyFromPassphrase(const AnsiString& passphrase, TDCP_hash& hash) {
    if (FInitialized)
        Wipe();
    const int hashSize = hash.HashSize();
    if (hashSize <= 0)
        throw EDCP_cipher("Unable to allocate sufficient memory for hash digest");
    std::vector<std::uint8_t> digest;
    try {
        digest.resize(static_cast<std::size_t>(hashSize) / 8);
    } catch (const std::bad_alloc&) {
        throw EDCP_cipher("Unable to allocate sufficient memory for hash digest");
    }
    TKeyBufferGuard guard(digest);
    hash.Start();
    hash.FeedText(passphrase);
    hash.Finish(digest.data());
    SetKey(digest.data(), std::min(hashSize, MaxKeySize()), nullptr);
}

AnsiString TDCP_cipher::EncryptString(const AnsiString& text) {
    std::vector<std::uint8_t> data(text.begin(), text.end());
    EncryptData(data.data(), data.data(), data.size());
    std::vector<unsigned char> encoded(4 * ((data.size() + 2) / 3) + 1);
    const int length = EVP_EncodeBlock(encoded.data(), data.data(), static_cast<int>(data.size()));
    return AnsiString(reinterpret_cast<const char*>(encoded.data()), static_cast<std::size_t>(length));
}

AnsiString TDCP_cipher::DecryptString(const AnsiString& base64) {
    // Strict: blanks around the text are allowed, nothing else outside the
    // alphabet, and at most two '=' at the very end.
    const auto first = base64.find_first_not_of(" \t\r\n");
    const auto last = base64.find_last_not_of(" \t\r\n");
    const AnsiString text = first == AnsiString::npos ? AnsiString() : base64.substr(first, last - first + 1);
    const std::size_t body = text.find_last_not_of('=') + 1;
    const std::size_t padding = text.size() - body;
    if (text.size() % 4 != 0 || padding > 2 ||
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/") < body)
        throw EDCP_cipher("Invalid Base64 text");
    std::vector<unsigned char> data(text.size() / 4 * 3);
    const int decoded = EVP_DecodeBlock(data.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size()));
    if (decoded < 0)
        throw EDCP_cipher("Invalid Base64 text");
    // libcrypto counts the padding as zero bytes.
    const std::size_t size = static_cast<std::size_t>(decoded) - padding;
    DecryptData(data.data(), data.data(), size);
    return AnsiString(reinterpret_cast<const char*>(data.data()), size);
}

std::size_t TDCP_cipher::EncryptFromStream(TStream& input, TStream& output, std::size_t count) {
    return ProcessStream(input, output, count, true);
}

std::size_t TDCP_cipher::DecryptFromStream(TStream& input, TStream& output, std::size_t count) {
    return ProcessStream(input, output, count, false);
}

std::size_t TDCP_cipher::ProcessStream(TStream& input, TStream& output, std::size_t count, bool encrypt) {
    const TDirectStream directInput(input);
    const TDirectStream directOutput(output);
    const bool direct =
        &input != &output && directInput.Memory() != nullptr && directOutput.Memory() != nullptr;

    std::size_t total = 0;
    auto crypt = [&](const std::uint8_t* source, std::uint8_t* target, std::size_t size) {
        if (encrypt)
            EncryptData(source, target, size);
        else
            DecryptData(source, target, size);
        total += size;
    };
    if (direct) {
        // Copying each chunk through the buffer and calling the cipher once
        // per chunk costs a third of the speed. Streams in memory are worked
        // where they lie, in one call: the chain carries over the chunks, and
        // only the end of the data could be a partial block, so the bytes,
        // positions and sizes come out as chunk by chunk.
        const std::size_t got = std::min(count, input.Remaining());
        if (got == 0) {
            crypt(nullptr, nullptr, 0); // still refuses an unkeyed cipher
            return total;
        }
        const std::size_t from = input.Position();
        const std::size_t to = output.Position();
        if (directOutput.Reserve(to + got)) {
            const std::uint8_t* source = directInput.Memory() + from;
            std::uint8_t* target = directOutput.Memory() + to;
            // Partly overlapping ranges need the buffer's read-before-write.
            if (source == target || source + got <= target || target + got <= source) {
                crypt(source, target, got);
                input.SetPosition(from + got);
                output.SetPosition(to + got);
                return total;
            }
        }
    }
    // One buffer, worked in place; it holds plain text, so it is cleared
    // before it is released.
    std::array<std::uint8_t, kStreamChunk> buffer;
    struct TClear {
        std::array<std::uint8_t, kStreamChunk>& Buffer;
        ~TClear() { DCPFillSecure(Buffer.data(), Buffer.size(), 0); }
    } clear{buffer};

    auto chunk = [&](std::size_t want) {
        const std::size_t got = input.Read(buffer.data(), want);
        crypt(buffer.data(), buffer.data(), got);
        output.WriteBuffer(buffer.data(), got);
    };
    for (std::size_t i = count / kStreamChunk; i > 0; --i)
        chunk(kStreamChunk);
    if (count % kStreamChunk != 0)
        chunk(count % kStreamChunk);
    return total;
}
