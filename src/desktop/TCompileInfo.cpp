/*
 * Holds the build stamp, taken from the generated version header by default or given by the
 * caller.
 */
#include "desktop/TCompileInfo.h"

#include "lk_version.h"

namespace lk {

TCompileInfo::TCompileInfo() : compile_date_(build::kBuildStamp) {}

TCompileInfo::TCompileInfo(std::string compile_date) : compile_date_(std::move(compile_date)) {}

}  // namespace lk
