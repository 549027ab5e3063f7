/*
 * Passes a product's record and classes to the bridge, turning a refusal into an error or, through
 * MustRegister, into a panic.
 */
#include "velmor-plugins/internal/product/product.h"

#include "base/fault.h"
#include "base/format.h"

namespace velmor::plugins::product {

base::Status Product::Register() const {
  if (Classes.empty()) return base::OkStatus();
  // Not undone here when the class list below is refused.
  if (!Factory.Vendor.empty() || !Factory.URL.empty() || !Factory.Email.empty()) {
    plugin::SetFactoryInfo(Factory);
  }
  if (auto st = plugin::RegisterClasses(Classes); !st) {
    return base::Unexpected(base::Errorf("%s: %w", Name, st.error()));
  }
  return base::OkStatus();
}

void Product::MustRegister() const {
  if (auto st = Register(); !st) base::Panic(st.error().Message());
}

}  // namespace velmor::plugins::product
