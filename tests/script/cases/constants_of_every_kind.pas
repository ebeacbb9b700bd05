program p;
begin
  Print($0FF);
  Print(0x1F);
  Print(#65);
  Print('x'#65#66'y''z');
  Print("double");
  Print(1.25);
  Print(TypeOf(1.25));
  Print(nil);
  Print(True);
  Print([1, 'two', 3.5]);
  Print([]);
  Print(99999999999);
end.
