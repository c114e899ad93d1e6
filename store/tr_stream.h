// Byte streams of the store: a small stream base, an owning memory stream and a
// non-owning view over a fixed buffer, plus the key file's field stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TSecretList;

// Reads and writes move the position; a read returns how many bytes it really got,
// which is fewer than asked only at the end of the data.
class TStream {
public:
    virtual ~TStream() = default;
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    virtual std::size_t Position() const = 0;
    virtual void SetPosition(std::size_t position) = 0;
    virtual std::size_t Size() const = 0;

    std::size_t Remaining() const { return Position() < Size() ? Size() - Position() : 0; }
    // Writes all bytes or raises EFileError.
    void WriteBuffer(const void* buffer, std::size_t count);
};

// An in-memory byte buffer with a position. Writing past the end grows the buffer.
// The bytes are overwritten before the memory is given back, because the buffer of a
// key file holds the whole collection.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string data) : FData(std::move(data)) {}
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;
    ~TMemoryStream() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::size_t Position() const override { return FPosition; }
    void SetPosition(std::size_t position) override { FPosition = position; }
    std::size_t Size() const override { return FData.size(); }

    void SetSize(std::size_t size);
    void Clear();
    // Takes the bytes over without a copy; the position goes to the start.
    void Assign(std::string data);
    void Reserve(std::size_t size) { FData.reserve(size); }
    const std::string& Data() const { return FData; }
    char* Memory() { return FData.data(); }
    // Hands the bytes over without a copy; the stream is empty afterwards.
    std::string TakeData();

private:
    std::string FData;
    std::size_t FPosition = 0;
};

// A stream over memory owned by someone else, of fixed size: reads and writes stop at
// its end. Two views over one buffer let a cipher work a buffer in place chunk by chunk.
class TBufferViewStream : public TStream {
public:
    TBufferViewStream(char* data, std::size_t size) : FData(data), FSize(size) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::size_t Position() const override { return FPosition; }
    void SetPosition(std::size_t position) override { FPosition = position; }
    std::size_t Size() const override { return FSize; }
    char* Memory() const { return FData; }

private:
    char* FData;
    std::size_t FSize;
    std::size_t FPosition = 0;
};

// The stream a key file is read from and written to: it knows its collection and the
// format version of the bytes it holds (major * 100 + minor).
class TSecretMemoryStream : public TMemoryStream {
public:
    explicit TSecretMemoryStream(TSecretList* owner) : FOwner(owner) {}

    TSecretList* Owner() const { return FOwner; }
    std::uint16_t FormatVersion() const { return FFormatVersion; }
    void SetFormatVersion(std::uint16_t version) { FFormatVersion = version; }

    // Appends the bytes of the text (nothing for an empty text).
    void WriteText(std::string_view text);
    // Up to n bytes; shorter only at the end of the data.
    std::string ReadFixed(std::size_t n);
    // The same into out, reusing its buffer: the key file reader reads every
    // field through one string, so a load does not allocate per field.
    void ReadFixed(std::size_t n, std::string& out);
    // A two-byte length scrambled with the key, then that many bytes as they stand.
    // An empty text when the length is 0, when the length field is cut short, or when
    // fewer bytes follow than the length names (the position then stays behind the
    // length field).
    std::string ReadCountedText(const std::string& key);
    // The same with the unscrambling of the length field given.
    using TUnscramble = std::function<std::string(const std::string&)>;
    std::string ReadCountedText(const TUnscramble& unscramble);
    // A read asked for more than the content still held: a fixed field came out
    // short, or a counted text named more bytes than follow.
    bool RanShort() const { return FRanShort; }

    // Reading a large file without holding all of it at once: with a source attached
    // the stream holds a window of the content, pulls further bytes from the source as
    // reads need them and drops what lies well behind the position. Position and Size
    // stay those of the whole content, contentSize bytes, whose start is what the
    // stream already holds. A source returns fewer bytes than asked only at its end;
    // it is asked for multiples of 16 bytes except at the end, so a block cipher can
    // work chunk by chunk. Reads never go back before the window.
    using TSource = std::function<std::size_t(char* buffer, std::size_t count)>;
    void AttachSource(TSource source, std::size_t contentSize);

    std::size_t Read(void* buffer, std::size_t count) override;
    // Bytes left in the content. A source that tells no size (a pipe) is attached
    // with the largest size a key file can have, so before the source has ended
    // this first pulls a byte: 0 then really means the end, and anything else
    // that at least one byte is there.
    std::size_t Remaining();
    std::size_t Position() const override { return FBase + TMemoryStream::Position(); }
    void SetPosition(std::size_t position) override;
    std::size_t Size() const override { return FSource ? FContentSize : TMemoryStream::Size(); }

private:
    void Pull(std::size_t count);

    TSecretList* FOwner;
    std::uint16_t FFormatVersion = 110;
    TSource FSource;
    std::size_t FContentSize = 0;
    std::size_t FBase = 0; // content offset of the window's first byte
    bool FExhausted = false;
    bool FRanShort = false;
};
