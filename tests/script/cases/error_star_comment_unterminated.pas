program p;
(* open

begin end.
