// Fills the dumper registry with the seven clouds' dumpers.
#pragma once

namespace nurv::offer::dump {

void RegisterDumpers();

}  // namespace nurv::offer::dump
