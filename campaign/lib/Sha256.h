#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kestrova {

// The SHA-256 digest of a survey's bytes, which tells a campaign's surveys apart by what they
// hold (the same file under two names is the same survey). Computed by OpenSSL's libcrypto,
// fed in pieces of any size, so that a long log is hashed as it is read.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    // The digest of everything fed, 64 lower-case hexadecimal digits. The object is then spent.
    std::string hex();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// The SHA-256 digest of bytes, 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

} // namespace kestrova
