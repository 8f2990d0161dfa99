"""CPU time of a running process, from the kernel's scheduler statistics."""
import os


def cpu_ns(pid):
    """Nanoseconds on a CPU so far, all the process's threads together."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended meanwhile
    return total
