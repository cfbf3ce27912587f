// zelrun version: each deliverable, loaded through the host, with the
// name, kind and version texts of its descriptor.
#include <cstdio>
#include <cstring>

#include "tools/zelrun/host_setup.h"

// Loads a fixed list of modules one at a time, prints what the first descriptor and the image of
// each say, and unloads it before the next. The first module that fails to load ends the listing
// with code 1, and the host is destroyed on that way out too.
int zelrun_version(ZelrunContext& ctx) {
    if (!ctx.args.empty()) {
        std::fprintf(stderr, "zelrun version: takes no arguments\n");
        return 2;
    }
    if (zelrun_host(ctx) == nullptr) {
        std::fprintf(stderr, "zelrun: the host could not be created\n");
        return 1;
    }
    int rc = 0;
    for (const char* name : {"qbengine", "qbcli11", "qbcli12", "qbdescrb", "qbtblldr"}) {
        void* module = nullptr;
        Status s = host_load_module(ctx.host, std::string(name), &module);
        if (s != 0) {
            rc = zelrun_fail(ctx, s);
            break;
        }
        const ImageInformation* image = host_module_image(ctx.host, module);
        const ModuleDescriptor* d = image->descriptor_list[0];
        // The precision caps the name at eight characters, so a full field needs no terminating
        // null. Printing comes before the unload because d and image were reached through the
        // loaded module.
        std::printf("%.8s  kind %u  release %s  built %s\n", d->name, d->kind, image->version.release_with_date,
                    image->version.build_time_text);
        host_unload_module(ctx.host, module);
    }
    host_destroy(ctx.host);
    return rc;
}
