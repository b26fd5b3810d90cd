# shellcheck shell=bash
# The machine's own Debian archive entries, read from its apt sources, so that the scripts
# work unchanged behind a company's own mirror: nothing here names a registry address.
#
#   source scripts/lib/apt-sources.sh
#   apt_deb_entries          one line per binary ("deb") entry of this release:
#                            <URI> <suite> <components, comma-separated> <signed-by or ->
#   apt_main_archive_uri     the URI that serves the release's own suite (e.g. "bookworm")
#
# Both the one-line form (/etc/apt/sources.list, sources.list.d/*.list) and the deb822 form
# (sources.list.d/*.sources) are read; disabled entries (Enabled: no) and entries of other
# releases (a third party's "nodistro", say) are left out.

# APT_ETC and APT_OS_RELEASE point elsewhere for the tests.
_apt_etc() { echo "${APT_ETC:-/etc/apt}"; }

apt_release_codename() {
    (. "${APT_OS_RELEASE:-/etc/os-release}" && echo "${VERSION_CODENAME:-}")
}

_apt_one_line_entries() {
    local f
    for f in "$(_apt_etc)/sources.list" "$(_apt_etc)"/sources.list.d/*.list; do
        [[ -f "$f" ]] || continue
        awk '
            { sub(/#.*/, "") }
            $1 != "deb" { next }
            {
                signed = "-"; i = 2
                if ($2 ~ /^\[/) {
                    # Options up to the closing bracket: [arch=amd64 signed-by=/path]
                    opts = ""
                    for (; i <= NF; i++) { opts = opts " " $i; if ($i ~ /\]$/) { i++; break } }
                    if (match(opts, /signed-by=[^] ]+/)) signed = substr(opts, RSTART + 10, RLENGTH - 10)
                }
                uri = $i; suite = $(i + 1); comps = ""
                for (j = i + 2; j <= NF; j++) comps = comps (comps == "" ? "" : ",") $j
                if (uri != "" && suite != "") print uri, suite, comps, signed
            }' "$f"
    done
}

_apt_deb822_entries() {
    local f
    for f in "$(_apt_etc)"/sources.list.d/*.sources; do
        [[ -f "$f" ]] || continue
        awk '
            function flush(   n, u, s, i, j, uris, suites) {
                if (types ~ /(^| )deb( |$)/ && enabled != "no" && urisf != "" && suitesf != "") {
                    n = split(urisf, uris, " "); s = split(suitesf, suites, " ")
                    for (i = 1; i <= n; i++) for (j = 1; j <= s; j++)
                        print uris[i], suites[j], (comps == "" ? "" : comps), (signed == "" ? "-" : signed)
                }
                types = urisf = suitesf = comps = signed = enabled = ""
            }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            /^[ \t]/ { next }                       # continuation (an inline key block)
            {
                key = tolower($1); sub(/:$/, "", key)
                value = $0; sub(/^[^:]*:[ \t]*/, "", value); gsub(/[ \t]+/, " ", value)
                if (key == "types") types = value
                else if (key == "uris") urisf = value
                else if (key == "suites") suitesf = value
                else if (key == "components") { comps = value; gsub(/ /, ",", comps) }
                else if (key == "signed-by") signed = (value ~ /^\// ? value : "-")
                else if (key == "enabled") enabled = tolower(value)
            }
            END { flush() }' "$f"
    done
}

apt_deb_entries() {
    local codename
    codename="$(apt_release_codename)"
    [[ -n "$codename" ]] || { echo "apt-sources: no VERSION_CODENAME in /etc/os-release" >&2; return 1; }
    { _apt_one_line_entries; _apt_deb822_entries; } |
        awk -v c="$codename" '$2 == c || index($2, c "-") == 1 || index($2, c "/") == 1' | sort -u
}

apt_main_archive_uri() {
    local codename
    codename="$(apt_release_codename)"
    apt_deb_entries | awk -v c="$codename" '$2 == c { print $1; exit }'
}
