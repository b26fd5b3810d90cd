/*
 * Supplies the Windows values for the picture folder root and separator.
 */
#include "platform/storage_defaults.h"

namespace platform {

const char* DefaultPictureFolderRoot() { return "D:\\澄枫软件"; }

char FolderSeparator() { return '\\'; }

}  // namespace platform
