// What the modules after the phrasing share: each spurt worked on in turn and handed on in
// the module's own output list, then the module log and the job argument. A module record
// has the fields name, tpc, job, out and log.
#pragma once

#include <mvtp/tox.h>
#include <mvtp/tpc.h>

namespace spurt_module {

template <typename Module, typename Fn>
void Each(Module *m, MVTP_array *spurts, Fn work) {
    MVTP_voidparray_clear(m->out);
    for (int i = 0; spurts && i < MVTP_voidparray_sz(spurts); ++i) {
        auto *s = static_cast<MVTP_toxspurt *>(MVTP_voidparray_idx(spurts, i));
        work(s);
        MVTP_voidparray_add(m->out, s);
    }
}

template <typename Module>
MVTP_array *Done(Module *m, int job) {
    if (m->log) {
        MVTP_dystr_clear(m->log);
        MVTP_toxspstream_printf(m->out, m->log);
        MVTP_logger_logmodule(m->tpc->logger, "tpc", m->name, 0, MVTP_dystr_cstr(m->log));
    }
    m->job = job;
    return m->out;
}

}  // namespace spurt_module
