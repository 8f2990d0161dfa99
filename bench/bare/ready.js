// The least a page can do before it answers: one module script, the same mark.
performance.mark("zumu-ready");
