/*
 * Hashes the suite and the runner executables it starts into one SHA-256 digest written as
 * hexadecimal text. suite_executables lists the suite first, then each runner under
 * runner_directory in a fixed order, and build_digest hashes the files in the order given, so the
 * same bytes in the same order always give the same text. The first file that cannot be read ends
 * the digest with a line naming its path and the system's reason.
 */
#include "ipu_fault_coverage/build_digest.hpp"

#include <openssl/evp.h>

#include <array>
#include <memory>

#include "ipu_fault_coverage/file_text.hpp"
#include "ipu_runner_contract/names.hpp"
#include "ipu_text/hex_text.hpp"
#include "ipu_text/os_error.hpp"

namespace ipu_fault_coverage {

std::vector<std::filesystem::path> suite_executables(
    const std::filesystem::path& suite, const std::filesystem::path& runner_directory) {
    namespace contract = ipu_runner_contract;
    std::vector<std::filesystem::path> paths{suite};
    for (const char* runner :
         {contract::host_runner, contract::graph_runner, contract::randomized_runner,
          contract::gemm_runner, contract::attention_runner}) {
        paths.push_back(runner_directory / runner);
    }
    return paths;
}

std::expected<std::string, std::string> build_digest(
    const std::vector<std::filesystem::path>& paths) {
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(),
                                                                     &EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
    for (const std::filesystem::path& path : paths) {
        const auto bytes = file_text(path);
        if (!bytes) {
            return std::unexpected("cannot read " + path.string() + ": " +
                                   ipu_text::os_error_message(bytes.error()));
        }
        // Each file's size and a newline go in before its bytes, so that bytes moved from one file
        // to the next still change the digest: files "ab", "c" hash as "2\nab1\nc", but "a", "bc"
        // hash as "1\na2\nbc".
        const std::string size = std::to_string(bytes->size()) + "\n";
        EVP_DigestUpdate(context.get(), size.data(), size.size());
        EVP_DigestUpdate(context.get(), bytes->data(), bytes->size());
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest.data(), &length);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // Each digest byte yields two hexadecimal digits, so SHA-256's 32 bytes give 64.
        hex += ipu_text::hex_text(digest[i], 2).substr(2);
    }
    return hex;
}

}  // namespace ipu_fault_coverage
