// File: velmor-plugins/internal/product/product.h
//
// A product: the plug-in classes that a module ships together, with the
// factory record (vendor, URL, e-mail) that the module reports for them. A
// plug-in builds its product record once and registers it during the
// module's start-up, before any host call:
//
//   product::Product p{.Name = "Example",
//                      .Factory = {.Vendor = "Example Audio"},
//                      .Classes = {std::make_shared<MyEdition>()}};
//   p.MustRegister();   // a failure stops the module from loading
//
// Registering replaces the bridge's factory record as a whole (when the
// product gives any of its fields) and publishes the class list in the
// product's order; the bridge derives each class identifier from the class's
// identifier string.
//
// Thread-safety: registration is start-up work, run once by the module's
// ordered initialiser; it allocates and may take the bridge's locks.
#ifndef VELMOR_PLUGINS_INTERNAL_PRODUCT_PRODUCT_H_
#define VELMOR_PLUGINS_INTERNAL_PRODUCT_PRODUCT_H_

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "velmor/pkg/plugin/plugin.h"

namespace velmor::plugins::product {

// Product: the registration record of one product.
struct Product {
  std::string Name;                                          // used in error messages
  plugin::FactoryInfo Factory;                               // vendor, URL, e-mail
  std::vector<std::shared_ptr<const plugin::Plugin>> Classes;  // in factory order

  // Register(): with no classes, nothing happens and no error is given.
  // Otherwise, when any field of `Factory` is not empty, `Factory` replaces
  // the bridge's factory record as a whole; then the classes are registered
  // with the bridge. A refusal of the class list is "%s: %w" (the product's
  // name and the bridge's error); the class list published before stays.
  [[nodiscard]] base::Status Register() const;

  // MustRegister(): Register, with an error thrown as base::Fault carrying
  // its message (wrong static data of the module is fatal at load time).
  void MustRegister() const;
};

}  // namespace velmor::plugins::product

#endif  // VELMOR_PLUGINS_INTERNAL_PRODUCT_PRODUCT_H_
