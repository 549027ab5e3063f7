#include "velmor/pkg/framework/plugin/plugin.h"

#include <nettle/md5.h>

#include <string_view>

namespace velmor::framework::plugin {
namespace {

// generateDeterministicUID(id): the MD5 digest of the bytes of `id` exactly
// as stored, with byte 6 forced to 0100xxxx and byte 8 to 10xxxxxx.
std::array<uint8_t, 16> generateDeterministicUID(std::string_view id) {
  static_assert(MD5_DIGEST_SIZE == 16);
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, id.size(), reinterpret_cast<const uint8_t*>(id.data()));
  std::array<uint8_t, 16> uid{};
  md5_digest(&ctx, uid.size(), uid.data());
  uid[6] = static_cast<uint8_t>((uid[6] & 0x0F) | 0x40);
  uid[8] = static_cast<uint8_t>((uid[8] & 0x3F) | 0x80);
  return uid;
}

}  // namespace

std::array<uint8_t, 16> Info::UID() const { return generateDeterministicUID(ID); }

base::Status Info::ValidateUID() const {
  if (ID.empty()) return base::Unexpected(ErrEmptyPluginID);
  return base::OkStatus();
}

}  // namespace velmor::framework::plugin
