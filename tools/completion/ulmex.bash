# bash completion for ulmex
_ulmex() {
  local cur prev words cword
  _init_completion || return
  local command=${words[1]-}
  case $prev in
    --box)
      COMPREPLY=($(compgen -W "own broadcast sent local local-in local-out local-broadcast" -- "$cur"))
      return
      ;;
    --sort)
      COMPREPLY=($(compgen -W "description name node ask" -- "$cur"))
      return
      ;;
    --into | --save | --maildir)
      _filedir -d
      return
      ;;
    --settings)
      _filedir
      return
      ;;
    --text-file)
      _filedir
      return
      ;;
    --to | --subject | --text | --entry | --position | --description | --name | --host | --address | --group | --gateway) return ;;
  esac
  if ((cword == 1)); then
    COMPREPLY=($(compgen -W "whoami list show send receive delete group resolve address pick sendmail deliver gateway --help --version" -- "$cur"))
    return
  fi
  local options=""
  case $command in
    whoami) options="--help" ;;
    list) options="--box --json --help" ;;
    send) options="--to --subject --text --text-file --pending --keep-copy --json --help" ;;
    show) options="--box --position --save --json --help" ;;
    receive) options="--box --position --entry --all --into --maildir --raw --json --help" ;;
    delete) options="--box --position --entry --json --help" ;;
    sendmail) options="-t -i -oi -f -F --help" ;;
    deliver) options="-f --gateway --help" ;;
    gateway) options="--settings --once --help" ;;
    group) options="--expand --json --help" ;;
    resolve) options="--json --help" ;;
    pick) options="--multiple --expand --sort --json --help" ;;
    address)
      if ((cword == 2)); then
        COMPREPLY=($(compgen -W "list add edit remove group --help" -- "$cur"))
        return
      fi
      options="--description --name --host --address --group --gateway --json --help"
      ;;
  esac
  if [[ $cur == -* || $command != send ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  else
    _filedir  # the files of a letter
  fi
} && complete -F _ulmex ulmex
