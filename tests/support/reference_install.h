// A line-by-line reference of the install rule, for comparing with the
// engine: for every accepted line the record file is opened (or created),
// read whole, tested for the key among its whole records and appended to,
// then closed again. Slow, obvious, and kept only for tests.
#pragma once

#include "install/import_commands.h"

namespace velmora::testing {

CommandResult ReferenceOrvaneImport(const FolderSettings& folders,
                                    const ConversionSettings& conversions, Os& os);
CommandResult ReferenceDzhImport(const FolderSettings& folders,
                                 const ConversionSettings& conversions, Os& os);

}  // namespace velmora::testing
