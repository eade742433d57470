#!/usr/bin/env bash
# Boots Debian's installed kernel in QEMU (TCG, no hardware acceleration needed) with an
# initramfs made here: busybox, the 9p and sequencer modules, an init script. The guest mounts
# this machine's / read-only over 9p, loads snd-seq-dummy and runs COMMAND in a chroot with its
# own /tmp, /run, /root, /dev, /proc and /sys. The folders of SHARED (colon-separated: the
# source and the build) stay visible at their own paths, even under those.
# Prints the guest's console; exits with COMMAND's code.
# Usage: run-in-vm.sh KERNEL MODULES_DIR WORK_DIR SHARED COMMAND...
set -euo pipefail
kernel=$1 modules=$2 work=$3 shared=$4
shift 4
busybox=$(command -v busybox)

root=$work/initramfs
mkdir -p "$root"/bin "$root"/lib/modules "$root"/proc "$root"/sys "$root"/dev "$root"/host
cp "$busybox" "$root"/bin/busybox

# The modules wanted and what they need, each before its users (modules.dep lists a
# module's dependencies after it, the deepest last).
declare -A seen=()
order=()
add_module() {
    local path=$1
    [ -n "${seen[$path]:-}" ] && return
    seen[$path]=1
    local deps
    deps=$(awk -v m="$path:" '$1 == m { $1 = ""; print }' "$modules/modules.dep")
    local dep
    for dep in $deps; do add_module "$dep"; done
    order+=("$path")
}
for name in virtio_pci 9pnet_virtio 9p snd-seq-dummy; do
    path=$(awk -F: -v n="$name" '{ f = $1; sub(/.*\//, "", f); sub(/\.ko.*$/, "", f);
        g = f; gsub(/-/, "_", g); h = n; gsub(/-/, "_", h); if (g == h) { print $1; exit } }' \
        "$modules/modules.dep")
    if [ -n "$path" ]; then add_module "$path"; fi
done
: > "$root"/modules.order
for path in "${order[@]}"; do
    file=$(basename "$path")
    case "$file" in
    *.xz) xz -dc "$modules/$path" > "$root/lib/modules/${file%.xz}"; file=${file%.xz} ;;
    *.zst) zstd -dcq "$modules/$path" > "$root/lib/modules/${file%.zst}"; file=${file%.zst} ;;
    *) cp "$modules/$path" "$root/lib/modules/$file" ;;
    esac
    echo "$file" >> "$root"/modules.order
done

# The command, one quoted word a line, run in the chroot.
printf '%q ' "$@" > "$root"/command
# The shared folders, one a line, as absolute paths.
: > "$root"/shared
IFS=: read -r -a shared_dirs <<< "$shared"
for dir in "${shared_dirs[@]}"; do
    [ -n "$dir" ] && realpath -e "$dir" >> "$root"/shared
done

cat > "$root"/init <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for m in $(cat /modules.order); do insmod /lib/modules/$m 2>/dev/null; done
code=99
if mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=262144 host /host; then
    # Kept aside before the guest's own folders hide them, put back at their paths after.
    n=0
    while read -r dir; do
        mkdir -p /keep/$n && mount -o bind "/host$dir" /keep/$n
        n=$((n + 1))
    done < /shared
    mount -t devtmpfs dev /host/dev
    mkdir -p /host/dev/shm 2>/dev/null
    mount -t tmpfs shm /host/dev/shm
    mount -t proc proc /host/proc
    mount -t sysfs sys /host/sys
    mount -t tmpfs tmp /host/tmp
    mount -t tmpfs run /host/run
    mount -t tmpfs root /host/root
    n=0
    while read -r dir; do
        mkdir -p "/host$dir" 2>/dev/null
        mount -o bind /keep/$n "/host$dir" || echo "vm: $dir cannot be shared"
        n=$((n + 1))
    done < /shared
    ls -l /dev/snd 2>&1
    chroot /host /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root TMPDIR=/tmp \
        /bin/sh -c "aconnect -l; $(cat /command)"
    code=$?
else
    echo "vm: the host's file system could not be mounted"
fi
echo "vm: exit code $code"
poweroff -f
INIT
chmod +x "$root"/init
(cd "$root" && find . | cpio -o -H newc --quiet) > "$work"/initramfs.cpio

log=$work/console.log
timeout 240 qemu-system-x86_64 -accel tcg -m 768 -smp 1 -nographic -no-reboot \
    -kernel "$kernel" -initrd "$work"/initramfs.cpio \
    -append "console=ttyS0 quiet loglevel=3 panic=-1 rdinit=/init" \
    -fsdev local,id=host,path=/,security_model=none,readonly=on \
    -device virtio-9p-pci,fsdev=host,mount_tag=host \
    -nic none -serial mon:stdio < /dev/null > "$log" 2>&1 || true
cat "$log"
code=$(sed -n 's/.*vm: exit code \([0-9]*\).*/\1/p' "$log" | tail -1)
exit "${code:-98}"
