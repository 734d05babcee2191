#pragma once

#include <cstdint>

// Result codes of the system's operations. 0 is success; lower layers' codes pass through.
namespace rc {
inline constexpr int32_t kOk = 0;
inline constexpr int32_t kNoAnswer = 1;  // also the few generic failures

inline constexpr int32_t kPfxCertUnreadable = 52109;
inline constexpr int32_t kPfxKeyMismatch = 52111;
inline constexpr int32_t kPfxFileUnreadable = 52301;
inline constexpr int32_t kPfxWrongPassword = 52303;
inline constexpr int32_t kPfxContentsUnreadable = 52403;
inline constexpr int32_t kPfxLegacyCipherMissing = 52405;  // RC2 cannot be loaded
inline constexpr int32_t kSignParseFailed = 52601;
inline constexpr int32_t kSignKeyMismatch = 52603;
inline constexpr int32_t kSignFinishFailed = 52605;
inline constexpr int32_t kCsrEmptyName = 52701;
inline constexpr int32_t kCsrKeyObject = 52703;
inline constexpr int32_t kCsrRequestObject = 52705;
inline constexpr int32_t kCsrKeyGeneration = 52707;
inline constexpr int32_t kCsrKeyAssign = 52709;
inline constexpr int32_t kCsrSign = 52711;
inline constexpr int32_t kVersionNoAnswer = 53701;
inline constexpr int32_t kVersionRefused = 53705;
inline constexpr int32_t kLoginRefused = 53907;
inline constexpr int32_t kLogoutRefused = 54003;
inline constexpr int32_t kFnStatusNoName = 54101;
inline constexpr int32_t kFnStatusFailed = 54103;
inline constexpr int32_t kRenewNotAllowed = 54303;
inline constexpr int32_t kActivateFailed = 54701;
inline constexpr int32_t kApplyFailed = 55015;
inline constexpr int32_t kRenewRefused = 55201;
// Ours: the gateway refused a certificate query.
inline constexpr int32_t kQueryCertRefused = 54501;
// Ours: a file could not be written (the old one stays) because the disk is full, the
// process's file-size limit was reached, or the path is a symbolic link.
inline constexpr int32_t kWriteDiskFull = 52113;
inline constexpr int32_t kWriteFileSizeLimit = 52115;
inline constexpr int32_t kWriteThroughLink = 52117;
}  // namespace rc
