/*
 * Pairs the one shared refusal code with text chosen by kind.
 */
#include "os/file_kinds.h"

#include "os/os_texts.h"

namespace velmora {

Error NotRegularFileError(FileKind kind) {
  return Error{kErrorNotRegularFile, NotRegularFileText(kind)};
}

}  // namespace velmora
