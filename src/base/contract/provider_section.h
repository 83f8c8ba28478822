// Provider sections of the boot document: a top-level key named after an
// adapter ("tencent", "aws", …) with `enabled`, `postgres` and `config`.
// Each configuration entry's `content` receives the adapter's billing
// defaults through MergeBillingDefaults.
#pragma once

namespace YAML {
class Node;
}

namespace nurv::base {

// Merges the map under "billing" of `defaults` into the one of `content`:
// the content's own billing keys, lower-cased, win; missing defaults are
// added under their lower-cased keys; the merged map replaces the content's
// "billing" (a billing value that is no map is replaced). Keys are
// lower-cased because configuration keys are read without regard to case.
// Nothing happens when `content` is not a map.
void MergeBillingDefaults(YAML::Node content, const YAML::Node& defaults);

}  // namespace nurv::base
