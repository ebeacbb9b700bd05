program p;
label again, done;
var n: Integer;
begin
  n := 0;
again:
  n := n + 1;
  if n < 3 then goto again;
  goto done;
  Print('skipped');
done:
  Print(n);
end.
